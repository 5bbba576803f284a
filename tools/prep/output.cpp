#include "prep/output.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <system_error>

#include "common/cover_formats.h"
#include "common/edge_list.h"
#include "common/series_commit.h"
#include "common/series_manifest.h"
#include "prep/graph.h"

namespace telvo::prep {

namespace fs = std::filesystem;

namespace {

constexpr std::size_t NAME_CAPACITY = 1000;        // telvo's snapshot names, with terminator
constexpr std::size_t RESULT_NAME_CAPACITY = 256;  // its community file names

std::string folderOf(const std::string& prefix) {
    const fs::path folder = fs::path(prefix).parent_path();
    return folder.empty() ? "." : folder.string();
}

// The path of a file called name beside prefix's files.
std::string besidePrefix(const std::string& prefix, const std::string& name) {
    return (fs::path(prefix).parent_path() / name).string();
}

// "STEM_k_CID_TELVO_p" then ".txt" or a suffix of back's (".labels.txt", ".labels.tsv", ...
// in every --format): telvo's community file of snapshot k or back's copy of it; or
// "STEM_k_CID_STATIC_p.txt", telvo-eval recompute's static cover of snapshot k.
bool isResultFile(const std::string& name, const std::string& stem) {
    using common::CoverFormat;
    std::vector<std::pair<std::string, std::string>> forms = {{"_CID_TELVO_", ".txt"},
                                                              {"_CID_STATIC_", ".txt"}};
    for (CoverFormat format : {CoverFormat::Numbered, CoverFormat::Lines, CoverFormat::Tsv,
                               CoverFormat::Csv, CoverFormat::Json}) {
        forms.emplace_back("_CID_TELVO_", common::coverFormatSuffix(format));
    }
    for (const auto& [mark, suffix] : forms) {
        if (common::isSnapshotResult(name, stem, mark, suffix)) return true;
    }
    return false;
}

// The names the manifest of the prefix lists, when there is one that reads.
std::set<std::string> listedNames(const std::string& prefix) {
    std::set<std::string> names;
    const std::string path = common::manifestPath(prefix);
    std::error_code ec;
    if (!fs::is_regular_file(path, ec)) return names;
    try {
        const common::Manifest manifest = common::parseManifest(common::readWholeFile(path), path);
        // Only telvo-prep's own manifests vouch for files it may replace (not telvo-gen's).
        if (manifest.header != common::PREP_MANIFEST) return names;
        for (const auto& f : manifest.files) names.insert(f.name);
    } catch (const common::InputError&) {
        names.clear();  // a damaged manifest vouches for nothing
    }
    return names;
}

struct FileId {
    dev_t device;
    ino_t inode;
    bool operator<(const FileId& o) const {
        return device != o.device ? device < o.device : inode < o.inode;
    }
};

bool fileId(const std::string& path, FileId& id) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return false;
    id = {info.st_dev, info.st_ino};
    return true;
}

std::string temporaryName(const std::string& path, std::uint32_t attempt) {
    return path + ".telvo-prep-partial-" + std::to_string(getpid()) + "-" + std::to_string(attempt);
}

}  // namespace

std::string snapshotFile(const std::string& prefix, std::uint32_t index) {
    return prefix + "_" + std::to_string(index) + ".txt";
}

std::string idsFile(const std::string& prefix) { return prefix + ".ids"; }

std::string tableFile(const std::string& prefix) { return prefix + ".snapshots.tsv"; }

void checkPrefix(const std::string& prefix, std::uint32_t lastIndex) {
    if (prefix.empty() || prefix.back() == '/') {
        throw Failure("PREFIX '" + prefix + "' names a folder; give a file name stem such as " +
                      prefix + "graph");
    }
    if (prefix.find_first_of("\t\n\r") != std::string::npos) {
        throw Failure("PREFIX holds a tab or a line break; give a plain file name stem");
    }
    const std::string last = snapshotFile(prefix, lastIndex);
    // The threshold's percentage takes at most four characters in telvo's names.
    const std::string result = last.substr(0, last.size() - 4) + "_CID_TELVO_9999.txt";
    if (last.size() >= NAME_CAPACITY || result.size() >= RESULT_NAME_CAPACITY) {
        throw Failure("PREFIX '" + prefix + "' is too long for telvo: its community files (" +
                      result + ") need names shorter than 256 characters");
    }
}

void refuseInputsAmong(const std::vector<std::string>& inputs,
                       const std::vector<std::pair<std::string, std::string>>& outputs) {
    std::set<FileId> ids;
    for (const std::string& input : inputs) {
        FileId id{};
        if (fileId(input, id)) ids.insert(id);
    }
    for (const auto& [path, fate] : outputs) {
        FileId id{};
        if (fileId(path, id) && ids.count(id)) {
            throw Misuse(path + " is an input of this run and would be " + fate +
                         "; choose another PREFIX");
        }
    }
}

std::vector<std::string> staleFiles(const SeriesTarget& t) {
    const std::string& prefix = t.prefix;
    std::vector<std::pair<std::string, std::string>> outputs;
    for (std::uint32_t k = 0; k <= t.last; ++k) {
        outputs.emplace_back(
            snapshotFile(prefix, k),
            "replaced by " +
                (k == 0 ? std::string("the base file") : "change file " + std::to_string(k)) +
                " of series " + prefix);
    }
    outputs.emplace_back(idsFile(prefix), "replaced by the label map of series " + prefix);
    if (t.table)
        outputs.emplace_back(tableFile(prefix), "replaced by the table of series " + prefix);
    outputs.emplace_back(common::manifestPath(prefix),
                         "replaced by the manifest of series " + prefix);

    const std::string stem = fs::path(prefix).filename().string();
    const std::set<std::string> listed = listedNames(prefix);
    std::vector<std::string> stale;
    std::vector<std::string> unlisted;  // files named like snapshots that no manifest lists
    std::error_code ec;
    for (fs::directory_iterator it(folderOf(prefix), ec), end; !ec && it != end; it.increment(ec)) {
        const fs::file_status status = it->symlink_status(ec);
        if (ec || fs::is_directory(status)) continue;
        const std::string name = it->path().filename().string();
        const std::int64_t k = common::snapshotIndex(name, stem, ".txt");
        const bool snapshot = k >= 0;
        if (snapshot && !listed.count(name)) unlisted.push_back(besidePrefix(prefix, name));
        if ((snapshot && k > t.last) || isResultFile(name, stem) ||
            (!t.table && name == stem + ".snapshots.tsv")) {
            stale.push_back(besidePrefix(prefix, name));
        }
    }
    std::sort(stale.begin(), stale.end());
    std::sort(unlisted.begin(), unlisted.end());
    for (const std::string& s : stale) {
        outputs.emplace_back(s, "removed as a file of an earlier series " + prefix);
    }
    refuseInputsAmong(t.inputs, outputs);
    if (!unlisted.empty() && !t.force) {
        const std::string more =
            unlisted.size() == 1
                ? std::string(" is named like a snapshot of series ") + prefix + " but is"
                : " and " + std::to_string(unlisted.size() - 1) +
                      " more files are named like snapshots of series " + prefix + " but are";
        throw Failure(unlisted.front() + more + " not listed in " + common::manifestPath(prefix) +
                      " (telvo-prep did not write them); --force replaces or removes them, or "
                      "choose another PREFIX");
    }
    return stale;
}

OutputSet::OutputSet() : common::OutputSet({temporaryName, false}) {}

StreamedText::StreamedText(const std::string& path) : file_(path, {temporaryName, false}) {
    buffer_.reserve(BUFFER + 64);
}

void StreamedText::number(std::uint64_t n) {
    char digits[20];
    int k = 0;
    do {
        digits[k++] = static_cast<char>('0' + n % 10);
        n /= 10;
    } while (n > 0);
    while (k > 0) put(digits[--k]);
}

void StreamedText::text(std::string_view s) {
    if (buffer_.size() + s.size() >= BUFFER) flush();
    if (s.size() >= BUFFER) {
        file_.write(s);
    } else {
        buffer_.append(s);
    }
}

void StreamedText::flush() {
    file_.write(buffer_);
    buffer_.clear();
}

void StreamedText::addTo(OutputSet& set) {
    flush();
    file_.close();
    set.adopt(file_);
}

std::vector<std::string> OutputSet::commitSeries(const SeriesTarget& target) {
    common::SeriesCommit commit;
    commit.manifest = common::manifestPath(target.prefix);
    commit.header = common::PREP_MANIFEST;
    commit.command = target.command;
    // telvo reads no manifest: until the series is whole it finds no base file to start from.
    commit.baseFile = snapshotFile(target.prefix, 0);
    commit.staleFiles = [&target] { return staleFiles(target); };  // again: another run may
                                                                   // have changed the folder
    return common::commitSeries(*this, commit);
}

}  // namespace telvo::prep

namespace telvo::prep {

std::string Table::tsv() const {
    std::string text;
    auto line = [&](const std::vector<std::string>& cells) {
        for (std::size_t i = 0; i < cells.size(); ++i) text += (i ? "\t" : "") + cells[i];
        text += '\n';
    };
    line(header);
    for (const auto& row : rows) line(row);
    return text;
}

std::string Table::aligned() const {
    std::vector<std::size_t> width(header.size(), 0);
    for (std::size_t i = 0; i < header.size(); ++i) width[i] = header[i].size();
    for (const auto& row : rows) {
        for (std::size_t i = 0; i < row.size() && i < width.size(); ++i) {
            width[i] = std::max(width[i], row[i].size());
        }
    }
    std::string text;
    auto line = [&](const std::vector<std::string>& cells) {
        std::string l;
        for (std::size_t i = 0; i < cells.size(); ++i) {
            if (i) l += "  ";
            l += cells[i];
            if (i + 1 < cells.size()) l.append(width[i] - cells[i].size(), ' ');
        }
        text += l + '\n';
    };
    line(header);
    for (const auto& row : rows) line(row);
    return text;
}

}  // namespace telvo::prep
