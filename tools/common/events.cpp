#include "common/events.h"

#include <algorithm>
#include <charconv>
#include <fstream>
#include <ostream>
#include <sstream>

#include "common/cover.h"
#include "common/message_text.h"

namespace telvo::tools {

namespace {

const char* const NAMES[EVENT_KINDS] = {"birth",       "death", "continuation", "growth",
                                        "contraction", "merge", "split"};

const char* const HEADER = "snapshot\tevent\tbefore\tafter\tsize_before\tsize_after\tjaccard";

void writeList(std::ostream& out, const std::vector<std::uint32_t>& list) {
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (i > 0) out << ',';
        out << list[i];
    }
}

[[noreturn]] void bad(const std::string& path, std::uint64_t line, const std::string& why) {
    throw InputError(path + ":" + std::to_string(line) + ": " + why);
}

bool parseNumber(const std::string& text, std::uint32_t& value) {
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, value);
    return !text.empty() && ec == std::errc() && ptr == end;
}

bool parseList(const std::string& text, std::vector<std::uint32_t>& list) {
    list.clear();
    if (text.empty()) return true;
    std::size_t start = 0;
    for (;;) {
        const std::size_t comma = text.find(',', start);
        std::uint32_t value = 0;
        if (!parseNumber(text.substr(start, comma - start), value)) return false;
        list.push_back(value);
        if (comma == std::string::npos) return true;
        start = comma + 1;
    }
}

std::vector<std::string> splitTabs(const std::string& line) {
    std::vector<std::string> fields;
    std::size_t start = 0;
    for (;;) {
        const std::size_t tab = line.find('\t', start);
        fields.push_back(line.substr(start, tab - start));
        if (tab == std::string::npos) return fields;
        start = tab + 1;
    }
}

// How many communities each side of a kind has: 0, 1 or "two or more" (2).
void sidesOf(EventKind kind, int& before, int& after) {
    switch (kind) {
        case EventKind::Birth:
            before = 0, after = 1;
            return;
        case EventKind::Death:
            before = 1, after = 0;
            return;
        case EventKind::Merge:
            before = 2, after = 1;
            return;
        case EventKind::Split:
            before = 1, after = 2;
            return;
        default:
            before = 1, after = 1;
            return;
    }
}

bool sideFits(int wanted, std::size_t count) {
    return wanted == 2 ? count >= 2 : count == static_cast<std::size_t>(wanted);
}

}  // namespace

const char* eventName(EventKind kind) { return NAMES[static_cast<std::size_t>(kind)]; }

bool parseEventName(const std::string& text, EventKind& kind) {
    for (std::size_t k = 0; k < EVENT_KINDS; ++k) {
        if (text == NAMES[k]) {
            kind = static_cast<EventKind>(k);
            return true;
        }
    }
    return false;
}

EventKind resizeKind(std::uint64_t before, std::uint64_t after, double resize) {
    const double allowed = resize * static_cast<double>(before);
    if (after > before && static_cast<double>(after - before) > allowed) return EventKind::Growth;
    if (after<before&& static_cast<double>(before - after)> allowed) {
        return EventKind::Contraction;
    }
    return EventKind::Continuation;
}

void sortEvents(std::vector<Event>& events) {
    std::stable_sort(events.begin(), events.end(), [](const Event& a, const Event& b) {
        if (a.snapshot != b.snapshot) return a.snapshot < b.snapshot;
        if (a.kind != b.kind) return a.kind < b.kind;
        if (a.before != b.before) return a.before < b.before;
        return a.after < b.after;
    });
}

void writeEvents(std::ostream& out, const std::vector<Event>& events) {
    out << HEADER << '\n';
    for (const Event& e : events) {
        out << e.snapshot << '\t' << eventName(e.kind) << '\t';
        writeList(out, e.before);
        out << '\t';
        writeList(out, e.after);
        out << '\t';
        writeList(out, e.sizesBefore);
        out << '\t';
        writeList(out, e.sizesAfter);
        out << '\t' << e.similarity << '\n';
    }
}

void writeEventsFile(const std::string& path, const std::vector<Event>& events) {
    std::ofstream out(path, std::ios::binary);
    if (!out) throw InputError("cannot write " + path);
    writeEvents(out, events);
    out.close();
    if (!out) throw InputError("cannot write " + path);
}

std::vector<Event> parseEvents(const std::string& text, const std::string& path) {
    std::vector<Event> events;
    std::istringstream in(text);
    std::string line;
    std::uint64_t number = 0;
    while (std::getline(in, line)) {
        ++number;
        // Carriage returns before the line feed end the line too (a table saved on Windows).
        while (!line.empty() && line.back() == '\r') line.pop_back();
        if (number == 1) {
            if (line != HEADER) bad(path, 1, "not an events table (expected the header line)");
            continue;
        }
        if (line.empty()) continue;
        const std::vector<std::string> fields = splitTabs(line);
        if (fields.size() != 7) bad(path, number, "expected 7 tab-separated fields");
        Event e;
        if (!parseNumber(fields[0], e.snapshot) || e.snapshot == 0) {
            bad(path, number,
                "'" + common::messageText(fields[0]) + "' is no snapshot (1 or more)");
        }
        if (!parseEventName(fields[1], e.kind)) {
            bad(path, number, "'" + common::messageText(fields[1]) + "' is no event kind");
        }
        if (!parseList(fields[2], e.before) || !parseList(fields[3], e.after) ||
            !parseList(fields[4], e.sizesBefore) || !parseList(fields[5], e.sizesAfter)) {
            bad(path, number, "lists must be numbers separated by commas");
        }
        int before = 0;
        int after = 0;
        sidesOf(e.kind, before, after);
        if (!sideFits(before, e.before.size()) || !sideFits(after, e.after.size())) {
            bad(path, number, std::string("wrong number of communities for a ") + fields[1]);
        }
        if (e.sizesBefore.size() != e.before.size() || e.sizesAfter.size() != e.after.size()) {
            bad(path, number, "each community needs its size");
        }
        const std::string& s = fields[6];
        const auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), e.similarity);
        if (s.empty() || ec != std::errc() || ptr != s.data() + s.size() ||
            !(e.similarity >= 0 && e.similarity <= 1)) {
            bad(path, number, "'" + common::messageText(s) + "' is no similarity between 0 and 1");
        }
        events.push_back(std::move(e));
    }
    if (number == 0) bad(path, 1, "empty file, not an events table");
    return events;
}

std::vector<Event> readEventsFile(const std::string& path) {
    return parseEvents(readWholeFile(path), path);
}

std::uint64_t intersectionSize(const std::vector<std::uint32_t>& a,
                               const std::vector<std::uint32_t>& b) {
    std::uint64_t common = 0;
    std::size_t i = 0;
    std::size_t j = 0;
    while (i < a.size() && j < b.size()) {
        if (a[i] < b[j]) {
            ++i;
        } else if (b[j] < a[i]) {
            ++j;
        } else {
            ++common, ++i, ++j;
        }
    }
    return common;
}

double jaccard(const std::vector<std::uint32_t>& a, const std::vector<std::uint32_t>& b) {
    const std::uint64_t common = intersectionSize(a, b);
    const std::uint64_t all = a.size() + b.size() - common;
    return all == 0 ? 0.0 : static_cast<double>(common) / static_cast<double>(all);
}

}  // namespace telvo::tools
