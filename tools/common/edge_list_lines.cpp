// The edge-list reader's lines: taken from memory or from an input file in a window that
// holds one line at a time (so a reading holds no more of the file than its longest line),
// told apart as blank, comment, Matrix Market size line or data, and split into fields.
#include <cstring>

#include "common/edge_list_internal.h"

namespace telvo::common::detail {

namespace {

constexpr std::size_t FIRST_WINDOW = std::size_t{1} << 20;
constexpr std::string_view BYTE_ORDER_MARK = "\xEF\xBB\xBF";

}  // namespace

LineReader::LineReader(std::string_view text, const std::string& path)
    : path_(path), window_(text), end_(true) {}

LineReader::LineReader(InputFile& file) : file_(&file), path_(file.path()), buffer_(FIRST_WINDOW) {}

bool LineReader::fill() {
    if (end_) return false;
    const std::size_t kept = window_.size();
    if (kept > 0 && window_.data() != buffer_.data())
        std::memmove(buffer_.data(), window_.data(), kept);
    if (kept == buffer_.size()) {
        if (buffer_.size() >= MAX_LINE_BYTES) tooLong();
        buffer_.resize(2 * buffer_.size());
    }
    const std::size_t got = file_->read(buffer_.data() + kept, buffer_.size() - kept);
    if (got == 0) end_ = true;
    window_ = std::string_view(buffer_.data(), kept + got);
    return got > 0;
}

void LineReader::tooLong() const {
    throw InputError(path_ + ":" + std::to_string(number_ + 1) +
                     ": a line of 16 MiB or more; an edge list's lines are short (is it an edge "
                     "list?)");
}

void LineReader::skipMark() {
    while (window_.size() < BYTE_ORDER_MARK.size() && fill()) {
    }
    if (window_.substr(0, BYTE_ORDER_MARK.size()) == BYTE_ORDER_MARK) {
        window_.remove_prefix(BYTE_ORDER_MARK.size());
        bytes_ += BYTE_ORDER_MARK.size();
    }
}

bool LineReader::next(std::string_view& line) {
    if (!started_) {
        started_ = true;
        skipMark();
    }
    std::size_t scanned = 0;
    while (true) {
        const std::size_t at = window_.find_first_of("\n\r", scanned);
        if (at != std::string_view::npos) {
            std::size_t run = at;
            while (run < window_.size() && window_[run] == '\r') ++run;
            if (run == window_.size() && !end_) {
                scanned = at;  // whether a line feed follows the carriage returns is unread
                fill();
                continue;
            }
            if (at >= MAX_LINE_BYTES) tooLong();
            line = window_.substr(0, at);
            std::size_t used = at + 1;  // a lone carriage return, or a line feed
            loneCr_ = window_[at] == '\r';
            feed_ = !loneCr_;
            if (loneCr_ && (run == window_.size() || window_[run] == '\n')) {
                feed_ = run < window_.size();
                used = feed_ ? run + 1 : run;
                loneCr_ = false;
            }
            window_.remove_prefix(used);
            bytes_ += used;
            ++number_;
            return true;
        }
        scanned = window_.size();
        if (!fill()) break;
    }
    if (window_.empty()) return false;
    if (window_.size() >= MAX_LINE_BYTES) tooLong();
    line = window_;
    bytes_ += window_.size();
    window_ = {};
    loneCr_ = false;
    feed_ = false;
    ++number_;
    return true;
}

bool isBlankChar(char c) { return c == ' ' || c == '\r' || c == '\v' || c == '\f'; }

bool isSpaceSeparator(char c) { return isBlankChar(c) || c == '\t'; }

bool isMixedSeparator(char c) { return isSpaceSeparator(c) || c == ','; }

std::string_view trimmed(std::string_view s, bool (*blank)(char)) {
    while (!s.empty() && blank(s.front())) s.remove_prefix(1);
    while (!s.empty() && blank(s.back())) s.remove_suffix(1);
    return s;
}

void splitTabs(std::string_view line, std::vector<std::string_view>& fields) {
    fields.clear();
    std::size_t start = 0;
    while (start <= line.size()) {
        std::size_t tab = line.find('\t', start);
        if (tab == std::string_view::npos) tab = line.size();
        const std::string_view piece = trimmed(line.substr(start, tab - start), isBlankChar);
        if (!piece.empty()) fields.push_back(piece);
        start = tab + 1;
    }
}

CsvShape splitCsv(std::string_view line, std::vector<std::string_view>* out,
                  std::deque<std::string>* owned) {
    CsvShape shape;
    if (out != nullptr) out->clear();
    std::size_t i = 0;
    while (true) {
        while (i < line.size() && isSpaceSeparator(line[i])) ++i;
        std::string_view field;
        if (i < line.size() && line[i] == '"') {
            shape.quoted = true;
            const std::size_t start = ++i;
            bool doubled = false;
            while (i < line.size() &&
                   !(line[i] == '"' && (i + 1 >= line.size() || line[i + 1] != '"'))) {
                if (line[i] == '"') {
                    doubled = true;
                    ++i;
                }
                ++i;
            }
            if (i >= line.size()) {
                shape.valid = false;  // the quote never closes on this line
                return shape;
            }
            field = line.substr(start, i - start);
            ++i;
            while (i < line.size() && isSpaceSeparator(line[i])) ++i;
            if (i < line.size() && line[i] != ',') {
                shape.valid = false;  // text after the closing quote
                return shape;
            }
            if (doubled && out != nullptr) {
                std::string plain;
                for (std::size_t k = 0; k < field.size(); ++k) {
                    plain += field[k];
                    if (field[k] == '"') ++k;
                }
                owned->push_back(std::move(plain));
                field = owned->back();
            }
        } else {
            const std::size_t start = i;
            while (i < line.size() && line[i] != ',') ++i;
            field = trimmed(line.substr(start, i - start), isSpaceSeparator);
        }
        shape.blankInside = shape.blankInside || field.find(' ') != std::string_view::npos;
        ++shape.fields;
        if (out != nullptr) out->push_back(field);
        if (i >= line.size()) return shape;
        ++i;  // the comma
    }
}

LineKind LineKinds::kind(std::string_view line, std::uint64_t number) {
    std::size_t first = 0;
    while (first < line.size() && isMixedSeparator(line[first]) && line[first] != ',') ++first;
    if (first == line.size()) return LineKind::Blank;
    if (line[first] == '#' || line[first] == '%') {
        if (number == 1 && line.substr(first, 14) == "%%MatrixMarket") matrixMarket_ = true;
        return LineKind::Comment;
    }
    if (matrixMarket_ && sizeLine_ == 0) {
        // "rows columns entries": the matrix's size, not an edge.
        sizeLine_ = number;
        return LineKind::SizeLine;
    }
    return LineKind::Data;
}

}  // namespace telvo::common::detail
