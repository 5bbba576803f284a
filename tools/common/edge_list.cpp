// The edge-list reader's second reading: every line of data split in the form the first
// reading decided (edge_list_form.cpp), each edge line given to the caller as it is read,
// and the first line's fate as a column header decided once every line has been seen.
#include "common/edge_list.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <functional>
#include <memory>
#include <unordered_map>

#include "common/edge_list_internal.h"
#include "common/input_file.h"

namespace telvo::common {

using namespace detail;

namespace {

// Later fields of a header candidate compared with the other lines (3..this).
constexpr std::size_t COLUMNS_COMPARED = 16;
// A first line of words that stand on no other line is a header only in a file of more than
// this many other edge lines in which most labels stand on two lines or more: in a file of
// disjoint pairs, or of two or three lines, a lone first pair is no evidence. The labels of
// the first SAMPLED_LINES other lines are the ones counted.
constexpr std::uint64_t OTHERS_FOR_LONE_WORDS = 3;
constexpr std::uint64_t SAMPLED_LINES = 1000;

std::string_view digitsOf(std::string_view label) {
    if (!label.empty() && label.front() == '-') label.remove_prefix(1);
    while (label.size() > 1 && label.front() == '0') label.remove_prefix(1);
    return label;
}

template <class Separator>
void splitAt(std::string_view line, Separator separator, std::vector<std::string_view>& fields) {
    fields.clear();
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && separator(line[i])) ++i;
        const std::size_t start = i;
        while (i < line.size() && !separator(line[i])) ++i;
        if (i > start) fields.push_back(line.substr(start, i - start));
    }
}

// A field that reads as a number or a date (a weight, a time) rather than a word.
bool looksNumeric(std::string_view s) {
    if (!s.empty() && (s.front() == '-' || s.front() == '+')) s.remove_prefix(1);
    if (!s.empty() && s.front() == '.') s.remove_prefix(1);
    if (s.empty() || s.front() < '0' || s.front() > '9') return false;
    return s.find_first_not_of("0123456789.eE+-:TZ") == std::string_view::npos;
}

// The usual names of the two label columns of an edge list.
bool isColumnName(std::string_view s) {
    static const char* const NAMES[] = {
        "source",    "target", "src",    "dst",      "from",       "to",       "node1", "node2",
        "node_1",    "node_2", "id1",    "id2",      "fromnodeid", "tonodeid", "u",     "v",
        "head",      "tail",   "sender", "receiver", "vertex1",    "vertex2",  "node",  "neighbor",
        "neighbour", "user1",  "user2",  "nodeid1",  "nodeid2",    "start",    "end"};
    std::string lower(s);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; });
    while (!lower.empty() && (lower.front() == '#' || lower.front() == '%')) lower.erase(0, 1);
    return std::any_of(std::begin(NAMES), std::end(NAMES),
                       [&](const char* n) { return lower == n; });
}

[[noreturn]] void lineError(const std::string& path, std::uint64_t line, const std::string& what) {
    throw InputError(path + ":" + std::to_string(line) + ": " + what);
}

// What the other edge lines say about the first as a header.
struct Others {
    bool integerLabels = true;                     // every label an integer
    std::array<bool, COLUMNS_COMPARED> numeric{};  // per later field: a number on every line
    std::uint64_t nameLine = 0;                    // the first line where a first-line label stands
    std::string name;                              // that label
    Others() { numeric.fill(true); }
};

// The second reading, line by line.
class Reading {
public:
    Reading(EdgeListForm& form, const ReadOptions& options, const EdgeSink& sink)
        : form_(form), options_(options), sink_(sink) {}

    void line(std::string_view text, std::uint64_t number, bool firstData) {
        // A first line without a tab above tab-separated lines is split at blanks.
        const bool blankHead = form_.delimiter == Delimiter::Tab && firstData &&
                               text.find('\t') == std::string_view::npos;
        split(blankHead ? Delimiter::Space : form_.delimiter, text, number);
        if (fields_.size() < 2) {
            if (fields_.size() == 1 && form_.loneLabels++ == 0) form_.firstLoneLabelLine = number;
            if (fields_.empty()) ++form_.blankLines;  // only commas, say
            return;
        }
        for (std::size_t f = 0; f < 2 && form_.delimiter == Delimiter::Comma; ++f) {
            if (fields_[f].empty())
                lineError(form_.path, number, "empty label in field " + std::to_string(f + 1));
            if (fields_[f].find('\t') != std::string_view::npos)
                lineError(form_.path, number, "a label holds a tab, which no label map can hold");
        }
        EdgeLine edge;
        edge.u = fields_[0];
        edge.v = fields_[1];
        const std::size_t column = options_.column;
        if (column > 2 && fields_.size() >= column) edge.column = fields_[column - 1];
        edge.line = number;
        edge.fields = static_cast<std::uint32_t>(std::min<std::size_t>(fields_.size(), UINT32_MAX));
        if (edges_ == 0) {
            headLine_ = number;
            head_.assign(fields_.begin(), fields_.end());
            // Only a first line of words can be a header by standing nowhere else.
            sampling_ = options_.header == HeaderRule::Auto && !isIntegerLabel(edge.u) &&
                        !isIntegerLabel(edge.v);
            headText_ = trimmed(text, isBlankChar);
        } else {
            watch(edge);
        }
        if (edge.fields > std::max<std::size_t>(column, 2)) {
            if (extraLines_.size() <= EXTRA_LINES_NAMED) extraLines_.push_back(number);
            if (extraFields_.size() < 2) extraFields_.emplace_back(fields_.begin(), fields_.end());
            if (edges_ == 0) headExtra_ = true;
            ++extra_;
        }
        ++edges_;
        sink_(edge);
    }

    void finish() {
        decideHeader();
        const bool dropHead = form_.headerLine != 0 && headExtra_;
        const std::size_t skip = dropHead ? 1 : 0;
        form_.extraColumns = extra_ - skip;
        if (form_.extraColumns == 0) return;
        form_.firstExtraColumnLine = extraLines_[skip];
        form_.extraColumnLines.assign(
            extraLines_.begin() + static_cast<std::ptrdiff_t>(skip),
            extraLines_.begin() + static_cast<std::ptrdiff_t>(
                                      std::min(extraLines_.size(), skip + EXTRA_LINES_NAMED)));
        form_.firstExtraFields = extraFields_[skip];
    }

private:
    void split(Delimiter form, std::string_view text, std::uint64_t number) {
        switch (form) {
            case Delimiter::Tab:
                splitTabs(text, fields_);
                return;
            case Delimiter::Comma: {
                scratch_.clear();
                const CsvShape shape = splitCsv(text, &fields_, &scratch_);
                if (!shape.valid) {
                    lineError(form_.path, number,
                              "a quoted field does not close before the end of the line (or "
                              "text follows its closing quote)");
                }
                return;
            }
            case Delimiter::Space:
                splitAt(text, isSpaceSeparator, fields_);
                return;
            default:
                splitAt(text, isMixedSeparator, fields_);
                return;
        }
    }

    // A later edge line against the first.
    void watch(const EdgeLine& e) {
        others_.integerLabels = others_.integerLabels && isIntegerLabel(e.u) && isIntegerLabel(e.v);
        for (std::size_t c = 2; c < COLUMNS_COMPARED; ++c) {
            others_.numeric[c] =
                others_.numeric[c] && c < fields_.size() && looksNumeric(fields_[c]);
        }
        if (others_.nameLine != 0) return;
        for (const std::string& name : {head_[0], head_[1]}) {
            if (e.u == name || e.v == name) {
                others_.nameLine = e.line;
                others_.name = name;
                return;
            }
        }
        if (sampling_) sample(e);
    }

    // Counts how often the labels of the first SAMPLED_LINES other lines stand, until most of
    // them are known to stand twice or more.
    void sample(const EdgeLine& e) {
        const bool adding = edges_ <= SAMPLED_LINES;
        for (const std::string_view label : {e.u, e.v}) {
            auto it = sampled_.find(label);
            if (it == sampled_.end()) {
                if (!adding) continue;
                owned_.emplace_back(label);
                it = sampled_.emplace(owned_.back(), 0).first;
            }
            if (++it->second == 2) ++recurring_;
        }
        if (!adding && 2 * recurring_ >= sampled_.size()) sampling_ = false;
    }

    bool mostLabelsRecur() const { return 2 * recurring_ >= sampled_.size() && recurring_ > 0; }

    void decideHeader() {
        if (edges_ == 0 || options_.header == HeaderRule::No) return;
        const std::string_view u = head_[0];
        const std::string_view v = head_[1];
        const bool words = !isIntegerLabel(u) && !isIntegerLabel(v);
        std::string why;
        if (options_.header == HeaderRule::Yes) {
            why = "--header yes";
        } else if (isColumnName(u) && isColumnName(v)) {
            if (others_.nameLine != 0) {
                form_.keptHeaderLine = firstLine();
                form_.keptHeaderWhy = others_.name + " also stands as a label on line " +
                                      std::to_string(others_.nameLine);
                return;
            }
            why = "usual column names";
        } else if (edges_ >= 2 && words && others_.integerLabels) {
            why = "words above integer labels";
        } else if (edges_ >= 2) {
            for (std::size_t c = 2; c < head_.size() && c < COLUMNS_COMPARED && why.empty(); ++c) {
                if (!looksNumeric(head_[c]) && others_.numeric[c]) {
                    why = "a word above numbers in field " + std::to_string(c + 1);
                }
            }
        }
        // A number beside the labels (a weight, a time) makes the line data.
        const bool numberBeside = std::any_of(head_.begin() + 2, head_.end(), looksNumeric);
        if (why.empty() && words && u != v && !numberBeside && others_.nameLine == 0 &&
            edges_ > OTHERS_FOR_LONE_WORDS && mostLabelsRecur()) {
            why = "its two labels stand on no other line";
        }
        if (why.empty()) return;
        form_.headerLine = firstLine();
        form_.headerWhy = why;
        form_.header = headText_;
    }

    std::uint64_t firstLine() const { return headLine_; }

    EdgeListForm& form_;
    const ReadOptions& options_;
    const EdgeSink& sink_;
    std::vector<std::string_view> fields_;
    std::deque<std::string> scratch_;  // quoted labels of the line with "" turned into "
    std::uint64_t edges_ = 0;
    std::uint64_t headLine_ = 0;
    std::vector<std::string> head_;  // every field of the first edge line
    std::string headText_;
    bool headExtra_ = false;
    Others others_;
    bool sampling_ = false;
    std::unordered_map<std::string_view, std::uint32_t> sampled_;  // label -> lines it stands on
    std::deque<std::string> owned_;                                // the labels counted
    std::uint64_t recurring_ = 0;  // labels of sampled_ that stand on two lines or more
    std::uint64_t extra_ = 0;
    std::vector<std::uint64_t> extraLines_;              // the first EXTRA_LINES_NAMED + 1
    std::vector<std::vector<std::string>> extraFields_;  // of the first two
};

// An input's lines from the start: of a text in memory, or of a file opened afresh.
struct Source {
    std::unique_ptr<InputFile> file;  // none for a text in memory
    std::unique_ptr<LineReader> lines;
};

// Both readings of one input; open(pass) gives its lines from the start.
EdgeListForm scanLines(const std::string& path, const ReadOptions& options, const EdgeSink& sink,
                       const std::function<Source(int)>& open,
                       const std::function<void(std::uint64_t)>& expect = {}) {
    EdgeListForm form;
    form.path = path;
    {
        const Source first = open(0);
        const FormDecision d = decideForm(*first.lines, path, options.delimiter);
        form.delimiter = d.delimiter;
        form.mixedGuessed = d.mixedGuessed;
        form.dataLines = d.dataLines;
        form.misfits = d.misfits;
        form.misfitLines = d.misfitLines;
        form.misfitWhat = d.misfitWhat;
        form.fittingLines = d.fittingLines;
        form.crLineEnds = d.crLineEnds;
    }
    if (expect) expect(form.dataLines);
    const Source second = open(1);
    Reading reading(form, options, sink);
    LineKinds kinds;
    bool firstData = true;
    std::string_view line;
    while (second.lines->next(line)) {
        const std::uint64_t number = second.lines->number();
        switch (kinds.kind(line, number)) {
            case LineKind::Blank:
                ++form.blankLines;
                break;
            case LineKind::Comment:
                ++form.commentLines;
                break;
            case LineKind::SizeLine:
                form.sizeLine = number;
                break;
            case LineKind::Data:
                reading.line(line, number, firstData);
                firstData = false;
                break;
        }
    }
    if (second.file && !second.file->unchanged()) {
        throw InputError(path +
                         ": the file changed while it was read; read it again once it is "
                         "complete");
    }
    reading.finish();
    return form;
}

}  // namespace
bool isIntegerLabel(std::string_view label) {
    if (!label.empty() && label.front() == '-') label.remove_prefix(1);
    return !label.empty() &&
           std::all_of(label.begin(), label.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool integerLabelLess(std::string_view a, std::string_view b) {
    const bool negA = a.front() == '-';
    const bool negB = b.front() == '-';
    const std::string_view da = digitsOf(a);
    const std::string_view db = digitsOf(b);
    const bool zeroA = da == "0";
    const bool zeroB = db == "0";
    // -0 and 0 are the same value; their order falls to the text.
    const int signA = zeroA ? 0 : (negA ? -1 : 1);
    const int signB = zeroB ? 0 : (negB ? -1 : 1);
    if (signA != signB) return signA < signB;
    if (da != db) {
        const bool magnitudeLess = da.size() != db.size() ? da.size() < db.size() : da < db;
        return signA < 0 ? !magnitudeLess : magnitudeLess;
    }
    return a < b;
}

void splitFields(std::string_view line, std::vector<std::string_view>& fields) {
    splitAt(line, isMixedSeparator, fields);
}

const char* delimiterName(Delimiter delimiter) {
    switch (delimiter) {
        case Delimiter::Tab:
            return "tabs";
        case Delimiter::Comma:
            return "commas (CSV)";
        case Delimiter::Space:
            return "blanks";
        case Delimiter::Mixed:
            return "blanks, tabs and commas";
        default:
            return "the form found";
    }
}

std::string readWholeFile(const std::string& path) { return readWholeInput(path); }

EdgeList readEdgeList(const std::string& path, std::size_t column) {
    ReadOptions options;
    options.column = column;
    return readEdgeList(path, options);
}

EdgeList readEdgeList(const std::string& path, const ReadOptions& options) {
    // A NUL byte is refused, with its line, whatever follows it: the reading stops there, so
    // that a large binary file is not read whole first.
    InputFile file(path);
    std::string text;
    if (file.compression() == Compression::None)
        text.reserve(static_cast<std::size_t>(file.stamp().size));
    std::vector<char> buffer(std::size_t{1} << 16);
    std::size_t got = 0;
    while ((got = file.read(buffer.data(), buffer.size())) > 0) {
        text.append(buffer.data(), got);
        if (std::memchr(buffer.data(), '\0', got) != nullptr) break;
    }
    return parseEdgeList(path, std::move(text), options);
}

EdgeList parseEdgeList(std::string path, std::string text, std::size_t column) {
    ReadOptions options;
    options.column = column;
    return parseEdgeList(std::move(path), std::move(text), options);
}

EdgeList parseEdgeList(std::string path, std::string text, const ReadOptions& options) {
    EdgeList list;
    list.text = std::make_shared<const std::string>(std::move(text));
    list.owned = std::make_shared<std::deque<std::string>>();
    const std::string_view all = *list.text;
    // Views into the text stay; a quoted label with "" was unquoted into a copy, kept here.
    const auto keep = [&](std::string_view& view) {
        if (view.empty() || (view.data() >= all.data() && view.data() < all.data() + all.size()))
            return;
        list.owned->emplace_back(view);
        view = list.owned->back();
    };
    const EdgeSink sink = [&](const EdgeLine& line) {
        EdgeLine e = line;
        keep(e.u);
        keep(e.v);
        keep(e.column);
        list.edges.push_back(e);
    };
    EdgeListForm form = scanLines(path, options, sink, [&](int) {
        Source source;
        source.lines = std::make_unique<LineReader>(all, path);
        return source;
    });
    static_cast<EdgeListForm&>(list) = std::move(form);
    list.path = std::move(path);
    if (list.headerLine != 0) list.edges.erase(list.edges.begin());
    return list;
}

EdgeListForm scanEdgeList(const std::string& path, const ReadOptions& options, const EdgeSink& sink,
                          const std::function<void(std::uint64_t)>& expect) {
    FileStamp stamp;
    const auto open = [&](int pass) {
        Source source;
        source.file = std::make_unique<InputFile>(path);
        if (pass == 0) stamp = source.file->stamp();
        if (pass == 1 && !(source.file->stamp() == stamp)) {
            throw InputError(path +
                             ": the file changed while it was read; read it again once it is "
                             "complete");
        }
        source.lines = std::make_unique<LineReader>(*source.file);
        return source;
    };
    return scanLines(path, options, sink, open, expect);
}

}  // namespace telvo::common
