// telvo-prep back: the community files of a run, rewritten with the original labels. Line c of
// telvo's file lists the members of community c (an empty line is an empty community); the
// rewritten file has one line per non-empty community, "<c><TAB><label> <label> ...", so
// that nothing of telvo's numbering is lost.
#include <cstdlib>
#include <filesystem>
#include <ostream>

#include "common/cover.h"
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

void runBack(const BackOptions& o, std::ostream& out, std::ostream& /*err*/) {
    // The map must be the one written with the snapshots telvo ran on: the manifest lists
    // both, and every file it lists must be as written.
    const std::string mapFile = idsFile(o.prefix);
    std::vector<std::string> inputs = {common::manifestPath(o.prefix), mapFile};
    for (std::uint32_t k = 0; k <= o.count; ++k) inputs.push_back(snapshotFile(o.prefix, k));
    common::checkSeries(o.prefix, {inputs.begin() + 1, inputs.end()});
    // Labels may hold blanks (read from tab-separated or CSV files); the members are then
    // written separated by tabs, so that a blank stays inside its label.
    const tools::IdsMap map = tools::parseIdsMap(common::readWholeFile(mapFile), mapFile, true);
    const char separator = map.blankInLabels() ? '\t' : ' ';
    // The threshold as telvo reads it, so that the percentage in the names is the same.
    double threshold = 0;
    if (!acceptThreshold(o.threshold.c_str(), threshold)) {
        throw Failure("THRESHOLD '" + o.threshold +
                      "' is no threshold telvo takes (a number above -1 and below 100)");
    }
    struct Written {
        std::string path;
        std::uint64_t communities = 0;
        std::uint64_t empty = 0;
    };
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
        std::string result;
        std::uint64_t lineNo = 0;
        std::size_t pos = 0;
        std::vector<std::string_view> fields;
        while (pos < text.size()) {
            std::size_t end = text.find('\n', pos);
            if (end == std::string::npos) end = text.size();
            const std::string_view line = std::string_view(text).substr(pos, end - pos);
            pos = end + 1;
            ++lineNo;
            fields.clear();
            std::size_t i = 0;
            while (i < line.size()) {
                while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r'))
                    ++i;
                const std::size_t start = i;
                while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') ++i;
                if (i > start) fields.push_back(line.substr(start, i - start));
            }
            if (fields.empty()) {
                ++w.empty;
                continue;
            }
            result += std::to_string(lineNo);
            result += '\t';
            for (std::size_t f = 0; f < fields.size(); ++f) {
                const std::string_view id = fields[f];
                std::uint64_t value = 0;
                bool digits = id.size() <= 6;
                for (const char ch : id) {
                    digits = digits && ch >= '0' && ch <= '9';
                    if (digits) value = value * 10 + static_cast<std::uint64_t>(ch - '0');
                }
                const std::string* label = digits ? map.find(value) : nullptr;
                if (label == nullptr) {
                    throw Failure(name + ":" + std::to_string(lineNo) + ": node id " +
                                  common::messageText(id) + " is not in " + mapFile);
                }
                if (f > 0) result += separator;
                result += *label;
            }
            // With tabs, a community of one member ends with one, so that every such file
            // shows a line of two tabs to the readers that tell the form from it.
            if (separator == '\t' && fields.size() == 1) result += '\t';
            result += '\n';
            ++w.communities;
        }
        fs::path target = name.substr(0, name.size() - 4) + ".labels.txt";
        if (o.outDir) target = fs::path(*o.outDir) / target.filename();
        w.path = target.string();
        output.add(w.path, std::move(result));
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
}

}  // namespace telvo::prep
