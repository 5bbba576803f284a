// The manifest of a series telvo-prep writes, PREFIX.series: the command that made the series
// and every file of it (base file, change files, label map, snapshot table) with its size and
// SHA-256. It lets a reader tell a series that is whole from a folder that mixes two runs, or
// holds a run cut short: a reader that checks takes the files only when every one of them is
// exactly the one listed.
//
//   telvo-prep series 1
//   command<TAB>telvo-prep static in.txt g
//   file<TAB>g_0.txt<TAB>104<TAB><sha256 of g_0.txt>
//   ...
//   end<TAB><number of files>
//
// Names are file names in the manifest's own folder (a track folder's "communities/3.txt"). The
// writer renames the manifest into place before any file of the series, so that from then on every
// state a kill can leave (some files new, some old or missing) differs from it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/input_error.h"

namespace telvo::common {

struct ManifestFile {
    std::string name;  // in the manifest's folder
    std::uint64_t bytes = 0;
    std::string sha256;  // lower-case hex
};

// The first line names the tool that wrote the files: telvo-prep's series, telvo-gen's, and
// the folder of telvo-eval track each get their own, so that a message says which tool to
// run again and a tool can tell its own manifests from another's.
inline constexpr const char* PREP_MANIFEST = "telvo-prep series 1";
inline constexpr const char* GEN_MANIFEST = "telvo-gen series 1";
inline constexpr const char* TRACK_MANIFEST = "telvo-eval track 1";

struct Manifest {
    std::string header = PREP_MANIFEST;
    std::string command;
    std::vector<ManifestFile> files;
};

std::string manifestPath(const std::string& prefix);  // PREFIX.series

// The command line as a shell would take it back, for a manifest: the tool, then its words,
// those that hold more than plain characters in single quotes, control characters as '?'.
std::string commandLine(const std::string& tool, const std::vector<std::string>& words);

// The entry of a file whose content is text.
ManifestFile manifestEntry(std::string name, std::string_view text);

std::string formatManifest(const Manifest& manifest);

// Throws InputError naming the file and the line for anything but the format above, under
// one of the three headers.
Manifest parseManifest(const std::string& text, const std::string& path);

// Reads the manifest at path and checks every file it lists against it, and that each path
// in needed (as the reader opens it) is one of them: checkSeries for any manifest.
Manifest checkManifest(const std::string& path, const std::vector<std::string>& needed);
// The same when a manifest stands at path; false when none does (files no tool vouches for,
// or written before their tool wrote manifests, are read as they are).
bool checkManifestIfAny(const std::string& path, const std::vector<std::string>& needed);

// Reads PREFIX.series and checks every file it lists against it, and that each path in
// needed (as the reader opens it) is one of them. Throws InputError with one line naming the
// first file that is missing, differs or is not listed, and what to do.
Manifest checkSeries(const std::string& prefix, const std::vector<std::string>& needed);

// For readers that also take series telvo-prep did not write (telvo-gen's, hand-made ones):
// the series of base file PREFIX_0.txt is checked as above when PREFIX.series exists, with
// needed; likewise a label map PREFIX.ids. Return false when there is no manifest to check.
bool checkSeriesOfBase(const std::string& baseFile, const std::vector<std::string>& needed);
bool checkSeriesOfMap(const std::string& idsFile);

}  // namespace telvo::common
