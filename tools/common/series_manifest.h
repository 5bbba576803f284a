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
// Names are file names in the manifest's own folder. The writer renames the manifest into
// place before any file of the series, so that from then on every state a kill can leave
// (some files new, some old or missing) differs from it.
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

struct Manifest {
    std::string command;
    std::vector<ManifestFile> files;
};

std::string manifestPath(const std::string& prefix);  // PREFIX.series

// The entry of a file whose content is text.
ManifestFile manifestEntry(std::string name, std::string_view text);

std::string formatManifest(const Manifest& manifest);

// Throws InputError naming the file and the line for anything but the format above.
Manifest parseManifest(const std::string& text, const std::string& path);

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
