#include "common/ids_map.h"

#include <charconv>
#include <unordered_map>

#include "common/cover.h"
#include "common/message_text.h"
#include "common/series_manifest.h"

namespace telvo::tools {

namespace {

// telvo's node ids lie in 1..4294967294 (with --grow; 1..63732 without); anything above could
// not have come from a run.
constexpr std::uint32_t MAX_TELVO_ID = 4294967294u;

[[noreturn]] void bad(const std::string& path, std::uint64_t line, const std::string& why) {
    throw InputError(path + ":" + std::to_string(line) + ": " + why);
}

}  // namespace

void IdsMap::add(std::uint32_t id, std::string label) {
    if (id >= labels_.size()) {
        labels_.resize(id + std::size_t{1});
        present_.resize(id + std::size_t{1}, false);
    }
    blankInLabels_ = blankInLabels_ || label.find(' ') != std::string::npos;
    labels_[id] = std::move(label);
    present_[id] = true;
    ++count_;
}

std::string formatIdsMap(const std::vector<std::string_view>& labels) {
    std::size_t size = 0;  // sized first: a map of millions of labels is large
    for (std::size_t i = 0; i < labels.size(); ++i)
        size += std::to_string(i + 1).size() + labels[i].size() + 2;
    std::string text;
    text.reserve(size);
    for (std::size_t i = 0; i < labels.size(); ++i) {
        text += std::to_string(i + 1);
        text += '\t';
        text += labels[i];
        text += '\n';
    }
    return text;
}

IdsMap parseIdsMap(const std::string& text, const std::string& path, bool blanks) {
    IdsMap map;
    std::unordered_map<std::string, std::uint32_t> owner;
    std::uint64_t number = 0;
    std::uint32_t last = 0;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        ++number;
        // A line may end in carriage returns before its line feed (a map saved on Windows).
        std::size_t stop = end;
        while (stop > start && text[stop - 1] == '\r') --stop;
        const std::string line = text.substr(start, stop - start);
        start = end + 1;
        const std::size_t tab = line.find('\t');
        if (tab == std::string::npos) bad(path, number, "expected <telvo id><TAB><label>");
        std::uint32_t id = 0;
        const char* first = line.data();
        const auto [ptr, ec] = std::from_chars(first, first + tab, id);
        if (tab == 0 || ec != std::errc() || ptr != first + tab || id == 0 || id > MAX_TELVO_ID) {
            bad(path, number,
                "'" + common::messageText(line.substr(0, tab)) + "' is no telvo id (1 to " +
                    std::to_string(MAX_TELVO_ID) + ")");
        }
        if (id <= last) bad(path, number, "telvo ids must rise from line to line");
        std::string label = line.substr(tab + 1);
        if (label.empty()) bad(path, number, "empty label");
        for (const char c : label) {
            if (isBlank(c) && !(blanks && c != '\t' && c != '\r')) {
                bad(path, number, "label '" + common::messageText(label) + "' holds white space");
            }
        }
        const auto [it, fresh] = owner.emplace(label, id);
        if (!fresh) {
            bad(path, number,
                "label '" + common::messageText(label) + "' already belongs to telvo id " +
                    std::to_string(it->second));
        }
        map.add(id, std::move(label));
        last = id;
    }
    return map;
}

IdsMap readIdsMap(const std::string& path) {
    // telvo-prep's map is taken only with the series it was written for.
    common::checkSeriesOfMap(path);
    return parseIdsMap(readWholeFile(path), path, true);
}

}  // namespace telvo::tools
