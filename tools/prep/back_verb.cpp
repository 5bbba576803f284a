// telvo-prep back: the community files of a run, rewritten with the original labels. Line c of
// telvo's file lists the members of community c (an empty line is an empty community); the
// rewritten file has one line per non-empty community, "<c><TAB><label> <label> ...", so
// that nothing of telvo's numbering is lost; --format writes the forms other tools load
// instead (common/cover_formats.h), the community's number kept where the form has a place
// for it.
#include <cstdlib>
#include <filesystem>
#include <ostream>

#include "common/cover.h"
#include "common/cover_formats.h"
#include "common/edge_list.h"
#include "common/ids_map.h"
#include "common/message_text.h"
#include "common/series_manifest.h"
#include "driver/driver.h"
#include "prep/graph.h"
#include "prep/output.h"
#include "prep/prep.h"

namespace telvo::prep {

namespace fs = std::filesystem;

namespace {

// The change files the manifest lists: PREFIX_1.txt, PREFIX_2.txt, ... without a gap.
std::uint32_t listedChangeFiles(const std::string& prefix) {
    const std::string path = common::manifestPath(prefix);
    std::error_code ec;
    if (!fs::is_regular_file(path, ec)) return 0;
    const common::Manifest manifest = common::parseManifest(common::readWholeFile(path), path);
    const auto listed = [&](std::uint32_t k) {
        const std::string name = fs::path(snapshotFile(prefix, k)).filename().string();
        for (const common::ManifestFile& f : manifest.files) {
            if (f.name == name) return true;
        }
        return false;
    };
    std::uint32_t count = 0;
    while (count < MAX_SNAPSHOTS && listed(count + 1)) ++count;
    return count;
}

// The map must be the one written with the snapshots telvo ran on: the manifest lists both,
// and every file it lists must be as written. Returns the manifest's command.
std::string checkBackSeries(const BackOptions& o) {
    const std::uint32_t changeFiles = listedChangeFiles(o.prefix);
    if (o.count > changeFiles && changeFiles > 0) {
        throw Failure("the series " + o.prefix + " has " + std::to_string(changeFiles) +
                      (changeFiles == 1 ? " change file" : " change files") + ", not " +
                      std::to_string(o.count) + ": telvo-prep back " + o.prefix + " " +
                      std::to_string(changeFiles) + " " + o.threshold);
    }
    std::vector<std::string> needed = {idsFile(o.prefix)};
    for (std::uint32_t k = 0; k <= o.count; ++k) needed.push_back(snapshotFile(o.prefix, k));
    return common::checkSeries(o.prefix, needed).command;
}

// Telvo's line number of each non-empty community and its members' labels; counts the empty
// lines into empty.
std::vector<common::LabelledCommunity> labelledCommunities(const std::string& name,
                                                           const std::string& text,
                                                           const tools::IdsMap& map,
                                                           const std::string& mapFile,
                                                           std::uint64_t& empty) {
    std::vector<common::LabelledCommunity> cover;
    std::uint64_t lineNo = 0;
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t end = text.find('\n', pos);
        if (end == std::string::npos) end = text.size();
        const std::string_view line = std::string_view(text).substr(pos, end - pos);
        pos = end + 1;
        ++lineNo;
        common::LabelledCommunity c;
        c.number = lineNo;
        std::size_t i = 0;
        while (i < line.size()) {
            while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r')) ++i;
            const std::size_t start = i;
            while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') ++i;
            if (i == start) continue;
            const std::string_view id = line.substr(start, i - start);
            std::uint64_t value = 0;
            bool digits = id.size() <= 10;
            for (const char ch : id) {
                digits = digits && ch >= '0' && ch <= '9';
                if (digits) value = value * 10 + static_cast<std::uint64_t>(ch - '0');
            }
            const std::string* label = digits ? map.find(value) : nullptr;
            if (label == nullptr) {
                throw Failure(name + ":" + std::to_string(lineNo) + ": node id " +
                              common::messageText(id) + " is not in " + mapFile);
            }
            c.members.push_back(*label);
        }
        if (c.members.empty()) {
            ++empty;
        } else {
            cover.push_back(std::move(c));
        }
    }
    return cover;
}

struct Written {
    std::string path;
    std::uint64_t communities = 0;
    std::uint64_t empty = 0;
};

// A static series (telvo-prep static's one empty change file) says which file is the
// static stage's result: telvo's file after the empty change file holds its end-of-file
// merge too.
void printStaticResult(std::ostream& out, const std::string& command,
                       const std::vector<Written>& written) {
    if (command.rfind("telvo-prep static ", 0) != 0 || written.size() != 2) return;
    out << "static result = " << written[0].path << " (" << written[1].path
        << " is telvo's after the empty change file it needs, with its end-of-file merge)\n";
}

}  // namespace

void runBack(const BackOptions& o, std::ostream& out, std::ostream& /*err*/) {
    const std::string command = checkBackSeries(o);
    const std::string mapFile = idsFile(o.prefix);
    std::vector<std::string> inputs = {common::manifestPath(o.prefix), mapFile};
    for (std::uint32_t k = 0; k <= o.count; ++k) inputs.push_back(snapshotFile(o.prefix, k));
    // Labels may hold blanks (read from tab-separated or CSV files); the members are then
    // written separated by tabs, so that a blank stays inside its label.
    const tools::IdsMap map = tools::parseIdsMap(common::readWholeFile(mapFile), mapFile, true);
    // The threshold as telvo reads it, so that the percentage in the names is the same.
    double threshold = 0;
    if (!acceptThreshold(o.threshold.c_str(), threshold)) {
        throw Failure("THRESHOLD '" + o.threshold +
                      "' is no threshold telvo takes (a number above -1 and below 100)");
    }
    std::vector<Written> written;
    OutputSet output;
    for (std::uint32_t k = 0; k <= o.count; ++k) {
        const std::string name = communityFileName(snapshotFile(o.prefix, k), threshold);
        inputs.push_back(name);
        std::string text;
        try {
            text = common::readWholeFile(name);
        } catch (const common::InputError& e) {
            throw Failure(std::string(e.what()) + " (telvo writes it for " +
                          snapshotFile(o.prefix, k) + " with threshold " + o.threshold + ")");
        }
        tools::requireText(text, name);  // before any of it is quoted in a message
        Written w;
        const std::vector<common::LabelledCommunity> cover =
            labelledCommunities(name, text, map, mapFile, w.empty);
        w.communities = cover.size();
        fs::path target = name.substr(0, name.size() - 4) + common::coverFormatSuffix(o.format);
        if (o.outDir) target = fs::path(*o.outDir) / target.filename();
        w.path = target.string();
        output.add(w.path, common::formatCover(cover, o.format, map.blankInLabels()));
        written.push_back(w);
    }
    refuseResultsOfAnotherSeries(o.prefix, {inputs.end() - o.count - 1, inputs.end()});
    std::vector<std::pair<std::string, std::string>> outputs;
    for (const Written& w : written)
        outputs.emplace_back(w.path, "replaced by labelled communities");
    refuseInputsAmong(inputs, outputs);
    output.commit();
    for (const Written& w : written) {
        out << "wrote " << w.path << ": " << w.communities << " communities (" << w.empty
            << " empty lines left out)\n";
    }
    printStaticResult(out, command, written);
}

}  // namespace telvo::prep
