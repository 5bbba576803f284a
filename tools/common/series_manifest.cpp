#include "common/series_manifest.h"

#include <charconv>
#include <filesystem>
#include <system_error>

#include "common/edge_list.h"
#include "common/message_text.h"
#include "common/sha256.h"

namespace telvo::common {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view BASE_SUFFIX = "_0.txt";
const char* const AGAIN = "; run telvo-prep again to write the series whole";

// What to do about a folder that differs from its manifest: run its writer again.
std::string againText(const std::string& header) {
    if (header == GEN_MANIFEST) return "; run telvo-gen again to write the series whole";
    if (header == TRACK_MANIFEST) return "; run telvo-eval track again to write the folder whole";
    return AGAIN;
}

bool knownHeader(std::string_view line) {
    return line == PREP_MANIFEST || line == GEN_MANIFEST || line == TRACK_MANIFEST;
}

[[noreturn]] void bad(const std::string& path, std::uint64_t line, const std::string& why) {
    throw InputError(path + ":" + std::to_string(line) + ": " + why);
}

std::vector<std::string_view> tabFields(std::string_view line) {
    std::vector<std::string_view> fields;
    std::size_t start = 0;
    while (true) {
        const std::size_t tab = line.find('\t', start);
        fields.push_back(line.substr(start, tab == std::string_view::npos ? tab : tab - start));
        if (tab == std::string_view::npos) return fields;
        start = tab + 1;
    }
}

bool isSha256(std::string_view hex) {
    if (hex.size() != 64) return false;
    for (const char c : hex) {
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    }
    return true;
}

// Every listed file as it stands: present, of its size, with its checksum.
void checkFiles(const Manifest& manifest, const std::string& path) {
    const fs::path folder = fs::path(path).parent_path();
    const std::string again = againText(manifest.header);
    for (const ManifestFile& f : manifest.files) {
        const std::string file = (folder / f.name).string();
        std::error_code ec;
        if (!fs::is_regular_file(file, ec)) {
            throw InputError(path + ": " + file +
                             " is missing: the series is incomplete (a run cut short, or a file "
                             "removed)" +
                             again);
        }
        const std::string text = readWholeFile(file);
        std::string why;
        if (text.size() != f.bytes) {
            why = std::to_string(text.size()) + " bytes where the manifest lists " +
                  std::to_string(f.bytes);
        } else if (sha256Hex(text) != f.sha256) {
            why = "its SHA-256 is not the one listed";
        }
        if (!why.empty()) {
            throw InputError(path + ": " + file + " is not the file of this series (" + why +
                             "): a mixed folder" + again);
        }
    }
}

}  // namespace

std::string manifestPath(const std::string& prefix) { return prefix + ".series"; }

std::string commandLine(const std::string& tool, const std::vector<std::string>& words) {
    std::string line = tool;
    for (const std::string& w : words) {
        const bool plain = !w.empty() && w.find_first_not_of(
                                             "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"
                                             "0123456789_./:=+,-@%") == std::string::npos;
        std::string word;
        for (const char c : w) {
            if (c == '\'') {
                word += "'\\''";
            } else {
                word += static_cast<unsigned char>(c) < 0x20 ? '?' : c;
            }
        }
        line += plain ? " " + word : " '" + word + "'";
    }
    return line;
}

ManifestFile manifestEntry(std::string name, std::string_view text) {
    return {std::move(name), text.size(), sha256Hex(text)};
}

std::string formatManifest(const Manifest& manifest) {
    std::string text(manifest.header);
    text += "\ncommand\t" + manifest.command + "\n";
    for (const ManifestFile& f : manifest.files) {
        text += "file\t" + f.name + "\t" + std::to_string(f.bytes) + "\t" + f.sha256 + "\n";
    }
    text += "end\t" + std::to_string(manifest.files.size()) + "\n";
    return text;
}

Manifest parseManifest(const std::string& text, const std::string& path) {
    Manifest manifest;
    std::uint64_t number = 0;
    std::size_t start = 0;
    bool ended = false;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) bad(path, number + 1, "the manifest is cut short");
        std::string_view line = std::string_view(text).substr(start, end - start);
        // Carriage returns before the line feed end the line too (a manifest edited on Windows).
        while (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        start = end + 1;
        ++number;
        if (ended) bad(path, number, "text after the end line");
        if (number == 1) {
            if (!knownHeader(line)) {
                bad(path, number,
                    "not a manifest of telvo-prep (expected '" + std::string(PREP_MANIFEST) + "')");
            }
            manifest.header = std::string(line);
            continue;
        }
        const std::vector<std::string_view> f = tabFields(line);
        if (f[0] == "command" && f.size() >= 2 && number == 2) {
            manifest.command = std::string(line.substr(8));
        } else if (f[0] == "file" && f.size() == 4 && !f[1].empty() && isSha256(f[3])) {
            std::uint64_t bytes = 0;
            const auto [ptr, ec] = std::from_chars(f[2].data(), f[2].data() + f[2].size(), bytes);
            if (ec != std::errc() || ptr != f[2].data() + f[2].size() || f[2].empty()) {
                bad(path, number, "'" + messageText(f[2]) + "' is no file size");
            }
            manifest.files.push_back({std::string(f[1]), bytes, std::string(f[3])});
        } else if (f[0] == "end" && f.size() == 2 &&
                   f[1] == std::to_string(manifest.files.size())) {
            ended = true;
        } else {
            bad(path, number, "expected command, file or end lines as telvo-prep writes them");
        }
    }
    if (!ended) bad(path, number, "the manifest is cut short (no end line)");
    return manifest;
}

Manifest checkManifest(const std::string& path, const std::vector<std::string>& needed) {
    const Manifest manifest = parseManifest(readWholeFile(path), path);
    const fs::path folder = fs::path(path).parent_path();
    for (const std::string& want : needed) {
        const fs::path normal = fs::path(want).lexically_normal();
        bool listed = false;
        for (const ManifestFile& f : manifest.files) {
            listed = listed || (folder / f.name).lexically_normal() == normal;
        }
        if (!listed) {
            throw InputError(path + ": " + want +
                             " is no file of this series (left from another run?)" +
                             againText(manifest.header));
        }
    }
    checkFiles(manifest, path);
    return manifest;
}

bool checkManifestIfAny(const std::string& path, const std::vector<std::string>& needed) {
    std::error_code ec;
    if (!fs::exists(fs::symlink_status(path, ec))) return false;
    checkManifest(path, needed);
    return true;
}

Manifest checkSeries(const std::string& prefix, const std::vector<std::string>& needed) {
    const std::string path = manifestPath(prefix);
    std::error_code ec;
    if (!fs::exists(path, ec)) {
        throw InputError(path + " is missing, so the files of series " + prefix +
                         " cannot be checked (a run cut short, or a series telvo-prep did not "
                         "write)" +
                         AGAIN);
    }
    return checkManifest(path, needed);
}

namespace {

// checkSeries for the prefix of path (path less suffix) when that prefix has a manifest.
bool checkIfManifest(const std::string& path, std::string_view suffix,
                     const std::vector<std::string>& needed) {
    if (path.size() <= suffix.size() ||
        path.compare(path.size() - suffix.size(), suffix.size(), suffix) != 0) {
        return false;
    }
    return checkManifestIfAny(manifestPath(path.substr(0, path.size() - suffix.size())), needed);
}

}  // namespace

bool checkSeriesOfBase(const std::string& baseFile, const std::vector<std::string>& needed) {
    return checkIfManifest(baseFile, BASE_SUFFIX, needed);
}

bool checkSeriesOfMap(const std::string& idsFile) {
    return checkIfManifest(idsFile, ".ids", {idsFile});
}

}  // namespace telvo::common
