// telvo-eval: scores covers against a truth, tracks communities across the snapshots of a
// run and compares detected events with planted ones. This file only reads the command line.
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <iostream>
#include <map>
#include <new>
#include <string>
#include <vector>

#include "common/cover.h"
#include "common/events.h"
#include "common/ids_map.h"
#include "common/message_text.h"
#include "common/series_manifest.h"
#include "common/standard_output.h"
#include "compare.h"
#include "drift.h"
#include "recompute.h"
#include "run_files.h"
#include "score.h"
#include "series.h"
#include "sweep.h"
#include "telvo_process.h"

namespace {

using namespace telvo;

constexpr int EXIT_OK = 0;
constexpr int EXIT_FAILED = 1;
constexpr int EXIT_USAGE = 2;

const char* const OVERVIEW = R"(Usage: telvo-eval <verb> [options] ...

  score FOUND TRUTH                     similarity of two covers
  score-series PREFIX K THRESHOLD TRUTH_PREFIX
                                        every snapshot of a run against TRUTH_PREFIX_t.cover
  track PREFIX K THRESHOLD              lineages and events of a run, with a picture
  sweep BASE [THRESHOLDS]               telvo's static stage at many thresholds, compared
  events FOUND_EVENTS PLANTED_EVENTS    precision and recall of detected events
  drift PREFIX K THRESHOLD              each snapshot's dynamic cover against the static
                                        stage on its graph, and against edge order alone
  recompute PREFIX K THRESHOLD          the static stage on every snapshot's graph, written
                                        beside telvo's files (_CID_STATIC_)

PREFIX K THRESHOLD are telvo's own arguments (headline_0.txt 25 0.7); PREFIX may also be
the part before "_0.txt" (headline). "telvo-eval <verb> --help" tells more.
)";

const char* const SCORE_HELP =
    R"(Usage: telvo-eval score FOUND TRUTH [--ids FILE | --no-ids] [--nodes FILE] [--singletons] [--force]
                        [--found-form F] [--truth-form F]

Compares two covers and prints "label = value" lines: overlapping NMI with the max
normalisation (McDaid, Greene, Hurley 2011) and in the form of Lancichinetti, Fortunato,
Kertesz (2009), the Omega index, best-match F1 both ways and their harmonic mean, then how
the files cover the nodes. A cover is one community per line (members separated by white
space, any labels; empty lines are skipped and counted), "<number><TAB><members>" lines
(telvo-prep back's .labels.txt, track's communities/<t>.txt) or a community.dat ("<node><TAB>
<communities>"); the form is told from the file. A telvo community file P_t_CID_TELVO_70.txt
of a telvo-prep series (P.series beside it lists P.ids) is read in the labels of P.ids, with
a note. Covers that share under half the nodes of the smaller one are refused, naming both
counts; a lesser mismatch (0-based against 1-based ids) gets a warning.

  --ids FILE      telvo-prep's map (PREFIX.ids): FOUND holds telvo's node ids, to be
                  compared as the labels they stand for
  --no-ids        no map: telvo's ids are compared as they are
  --nodes FILE    more nodes of the node set: the labels of an edge list (comments, a header
                  and further columns such as weights left out), or every word of a list of
                  labels; by default the node set is the union of the covers' members
  --singletons    every node a cover leaves out becomes a community of its own there first
  --force         score covers that share under half their nodes (with a warning)
  --found-form F, --truth-form F
                  how the cover is written, where the file cannot tell: lines (one community
                  per line), numbered (<number><TAB><members>) or by-node (<node><TAB>
                  <communities>, as community.dat and node<TAB>group truths)
)";

const char* const SERIES_HELP =
    R"(Usage: telvo-eval score-series PREFIX K THRESHOLD TRUTH_PREFIX [--ids FILE | --no-ids] [--singletons] [--force]

Scores the community file of every snapshot 0..K of the telvo run "telvo PREFIX K THRESHOLD"
against TRUTH_PREFIX_t.cover (as telvo-gen writes them; any form score reads) and prints a
tab-separated table, one line per snapshot. The node set of a snapshot is every node with a
link, replayed from the run's base and change files, plus every member of either cover. A
run of a telvo-prep series (PREFIX.series lists PREFIX.ids) is scored in the labels of
PREFIX.ids, with a note. The first snapshot whose covers share under half the nodes of the
smaller one ends the verb, naming both counts.

  --ids FILE      telvo-prep's map (PREFIX.ids): the truth is in the original labels, and
                  telvo's ids (members and node set) are compared as the labels they stand for
  --no-ids        no map: telvo's ids are compared as they are
  --singletons    every node a cover leaves out becomes a community of its own there first
  --force         score covers that share under half their nodes (with a warning)
  --truth-form F  how the truths are written: lines, numbered or by-node (as score takes it)
)";

const char* const TRACK_HELP = R"(Usage: telvo-eval track PREFIX K THRESHOLD [options]

Reads the community files of the telvo run "telvo PREFIX K THRESHOLD" and its snapshot files,
matches each snapshot's communities to the previous snapshot's by the Jaccard similarity of
their members and gives every lineage a stable id. Writes into the output folder, each file
complete or not at all:
  events.tsv      one line per birth, death, continuation, growth, contraction, merge, split
  summary.tsv     one line per snapshot: nodes, edges, non-empty communities, their mean
                  density, coverage, events, telvo's Delta, numCOM and Avg density, ...
  communities/    t.txt for each snapshot: "<stable id><TAB><members>" per community (the
                  t.txt of an earlier, longer run are removed)
  series.svg      a picture of the run
and prints the summary's main columns as a table.

  --jaccard X     a match needs at least this similarity (default 0.3)
  --resize X      a match whose size changes by more than this share of the earlier size
                  is growth or contraction, else continuation (default 0.1)
  --ids FILE      telvo-prep's map (PREFIX.ids): members written with their original labels
  --log FILE      telvo's console output: its Delta and Avg density go into summary.tsv
  --out DIR       output folder (default: the base file's name less ".txt", "_track_" and
                  the threshold percentage, e.g. headline_0_track_70)
  --title TEXT    the picture's title (default: telvo's command line)
  --covers static the recompute's files P_t_CID_STATIC_<percent>.txt (telvo-eval recompute)
                  instead of telvo's; the default folder is then headline_0_track_static_70
                  (--covers dynamic, telvo's own, is the default; --log needs them)
)";

const char* const DRIFT_HELP = R"(Usage: telvo-eval drift PREFIX K THRESHOLD [options]

Sets the dynamic covers of the telvo run "telvo PREFIX K THRESHOLD" against telvo's static
stage on the same graph. For each measured snapshot the graph is replayed from the run's files
(the base file's lines, then the arrivals in file order, removals taken out in place) and the
static stage runs on it, the same telvo binary in a scratch folder of its own: the recompute;
then on R shuffled orders of the same lines. Per snapshot: NMI max and Omega between the
dynamic cover and the recompute, and between the recompute and each shuffle (the band that
edge order alone gives); communities, coverage, largest community and its density for both;
and against the truth with --truth. Writes drift.tsv and series.svg (the run's picture with a
drift panel) into the output folder, both complete or neither, prints the main columns and
the settings, and one verdict line on standard error.

  --every J       every J-th snapshot and the last (default 1: every snapshot)
  --orders R      shuffled orders per snapshot (default 2; 0 for none)
  --seed S        the shuffles' seed (default 1); the same seed gives the same orders
  --truth PREFIX  covers PREFIX_t.cover (telvo-gen's) to score both covers against, as
                  score-series scores them
  --ids FILE      telvo-prep's map (PREFIX.ids): the truth is in the original labels; by
                  default the map of the run's telvo-prep series, when there is one
  --no-ids        no map: telvo's ids are compared as they are
  --force         score covers that share under half their nodes (with a warning)
  --jobs N        static runs at a time (default: every core this process may use); no
                  output depends on it
  --grow          run telvo --grow; without it a snapshot's graph beyond telvo's default
                  capacities takes --grow from there on, and a note says so
  --out DIR       output folder (default: the base file's name less ".txt", "_drift_" and
                  the threshold percentage, e.g. headline_0_drift_70)
  --title TEXT    the picture's title (default: telvo's command line)
)";

const char* const RECOMPUTE_HELP = R"(Usage: telvo-eval recompute PREFIX K THRESHOLD [options]

Runs telvo's static stage on the graph of every snapshot 0..K of the run "telvo PREFIX K
THRESHOLD" (replayed as drift replays it; the same telvo binary, each snapshot a process of its
own in a scratch folder) and writes <snapshot less .txt>_CID_STATIC_<percent>.txt beside each
snapshot file, never over telvo's files, all of them complete or none. Snapshot 0's file is
telvo's own first community file, byte for byte. Then "telvo-eval track PREFIX K THRESHOLD
--covers static" gives them stable ids, events and a picture.

  --jobs N        static runs at a time (default: every core this process may use); no
                  output depends on it
  --orders R      also run R shuffled orders of each snapshot's lines and keep, of the file's
                  order and the shuffles, the cover whose mean NMI max against the others is
                  highest (the medoid), named in the table (default 0: the file's order)
  --seed S        the shuffles' seed (default 1)
  --grow          run telvo --grow; without it a snapshot's graph beyond telvo's default
                  capacities takes --grow from there on, and a note says so
)";

const char* const EVENTS_HELP =
    R"(Usage: telvo-eval events FOUND_EVENTS PLANTED_EVENTS [--jaccard X]

Compares the events track found (DIR/events.tsv, with DIR/communities/) with the planted ones
telvo-gen wrote (P_events.tsv, with P_0.cover, ...) and prints a tab-separated table: per
kind, the events found, planted and matched, precision, recall and F1. Two events match when
they share snapshot and kind and the community on their single side (after a birth, merge,
continuation, growth or contraction; before a death or split) has a Jaccard similarity of at
least X (default 0.3) in members; each event matches at most once.
)";

const char* const SWEEP_HELP =
    R"(Usage: telvo-eval sweep BASE [THRESHOLDS] [--truth COVER [--ids FILE | --no-ids] [--singletons] [--force]] [--grow]

Runs telvo's static stage on the base file BASE (or BASE_0.txt) at each threshold and prints
a tab-separated table, one line per threshold: the non-empty communities, coverage (the share
of the nodes with a link in some community), the least, quartile, median and largest
community sizes, overlap (communities per covered node), mean conductance and the
overlapping modularity EQ, and with --truth the scores against it (NMI max, NMI LFK, Omega,
F1). A last line "favoured" names the threshold each column with a better direction favours
(highest coverage, modularity and scores; lowest conductance). telvo runs in a temporary
folder of its own; it is found in TELVO_BIN_DIR, beside telvo-eval or on PATH.

  THRESHOLDS      thresholds and ranges FROM:TO:STEP separated by commas
                  (default 0.1:1.5:0.1)
  --truth COVER   a cover to score each threshold's communities against (any form score
                  reads); the node set is the base file's nodes with a link plus its members;
                  a base P_0.txt of a telvo-prep series (P.series lists P.ids) is scored in
                  the labels of P.ids, with a note
  --ids FILE      telvo-prep's map (PREFIX.ids): the truth is in the original labels
  --no-ids        no map: telvo's ids are compared as they are
  --singletons    every node a cover leaves out becomes a community of its own there first
  --force         score communities that share under half their nodes with the truth,
                  which is refused otherwise
  --truth-form F  how the truth is written: lines, numbered or by-node (as score takes it)
  --grow          run telvo --grow; without it the sweep takes --grow when the base is
                  beyond telvo's default capacities (node ids above 63732, a node of more
                  than 2500 links, an edge whose ends share more than 998 neighbours), and
                  says so in a note
)";

struct Usage {
    std::string message;  // empty: help asked for
    const char* text;
};

class Arguments {
public:
    Arguments(std::vector<std::string> args, const char* help)
        : args_(std::move(args)), help_(help) {}

    // Options with a value ("--name X" or "--name=X") and flags; the rest are positional.
    void parse(const std::vector<std::string>& valued, const std::vector<std::string>& flags) {
        for (std::size_t i = 0; i < args_.size(); ++i) {
            const std::string& a = args_[i];
            if (a == "--help" || a == "-h") throw Usage{"", help_};
            if (a.size() < 2 || a.rfind("--", 0) != 0) {
                positional.push_back(a);
                continue;
            }
            const std::size_t eq = a.find('=');
            const std::string name = a.substr(0, eq);
            if (std::find(flags.begin(), flags.end(), name) != flags.end() &&
                eq == std::string::npos) {
                values[name] = "";
            } else if (std::find(valued.begin(), valued.end(), name) != valued.end()) {
                // The first value would be dropped without a word.
                if (has(name)) throw Usage{"option " + name + " is given twice", help_};
                if (eq != std::string::npos) {
                    values[name] = a.substr(eq + 1);
                } else if (i + 1 < args_.size()) {
                    values[name] = args_[++i];
                } else {
                    throw Usage{"option " + name + " needs a value", help_};
                }
            } else {
                throw Usage{"unknown option '" + a + "'", help_};
            }
        }
    }

    void expect(std::size_t count) const {
        if (positional.size() != count) {
            throw Usage{"expected " + std::to_string(count) + " arguments, got " +
                            std::to_string(positional.size()),
                        help_};
        }
    }

    bool has(const std::string& name) const { return values.count(name) > 0; }
    std::string value(const std::string& name) const {
        const auto it = values.find(name);
        return it == values.end() ? std::string() : it->second;
    }

    std::uint64_t whole(const std::string& name, std::uint64_t fallback, std::uint64_t least,
                        std::uint64_t most) const {
        if (!has(name)) return fallback;
        const std::string text = value(name);
        std::uint64_t x = 0;
        const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), x);
        if (text.empty() || ec != std::errc() || ptr != text.data() + text.size() || x < least ||
            x > most) {
            throw Usage{"option " + name + " takes a whole number from " + std::to_string(least) +
                            " to " + std::to_string(most) + ", not '" + text + "'",
                        help_};
        }
        return x;
    }

    double share(const std::string& name, double fallback) const {
        if (!has(name)) return fallback;
        const std::string text = value(name);
        double x = 0;
        const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), x);
        if (text.empty() || ec != std::errc() || ptr != text.data() + text.size() ||
            !(x >= 0 && x <= 1)) {
            throw Usage{"option " + name + " takes a number from 0 to 1, not '" + text + "'",
                        help_};
        }
        return x;
    }

    eval::RunArguments run(std::size_t first) const {
        eval::RunArguments r;
        r.prefix = positional[first];
        const std::string& k = positional[first + 1];
        const auto [ptr, ec] = std::from_chars(k.data(), k.data() + k.size(), r.changeFiles);
        if (k.empty() || ec != std::errc() || ptr != k.data() + k.size() || r.changeFiles < 1 ||
            r.changeFiles > eval::MAX_CHANGE_FILES) {
            throw Usage{"K must be a number of change files from 1 to 9999, not '" + k + "'",
                        help_};
        }
        r.thresholdText = positional[first + 2];
        if (!telvo::acceptThreshold(r.thresholdText.c_str(), r.threshold)) {
            throw Usage{"THRESHOLD must be a number above -1 and below 100, as telvo takes it",
                        help_};
        }
        return r;
    }

    std::vector<std::string> positional;
    std::map<std::string, std::string> values;

private:
    std::vector<std::string> args_;
    const char* help_;
};

// The command line, for the manifest of the folder track writes.
std::string commandLine;

void warn(const std::string& warning) {
    if (!warning.empty()) std::cerr << "telvo-eval: warning: " << warning << '\n';
}

void note(const std::string& text) {
    if (!text.empty()) std::cerr << "telvo-eval: note: " << text << '\n';
}

// --ids and --no-ids: the map to read telvo's ids through, none, or the one found beside the
// files (empty: not given).
void refuseBothMaps(const Arguments& a, const char* help) {
    if (a.has("--ids") && a.has("--no-ids")) {
        throw Usage{"options --ids and --no-ids exclude each other", help};
    }
}

// How the cover of option (--truth-form, --found-form) is read: the form it names, or the one
// told from the file.
tools::CoverReading coverReading(const Arguments& a, const char* option, const char* help) {
    tools::CoverReading reading;
    reading.option = option;
    if (!a.has(option)) return reading;
    tools::CoverForm form{};
    if (!tools::parseCoverForm(a.value(option), form)) {
        throw Usage{std::string("option ") + option + " takes lines, numbered or by-node, not '" +
                        a.value(option) + "'",
                    help};
    }
    reading.form = form;
    return reading;
}

int score(Arguments& a) {
    a.parse({"--nodes", "--ids", "--found-form", "--truth-form"},
            {"--singletons", "--no-ids", "--force"});
    a.expect(2);
    refuseBothMaps(a, SCORE_HELP);
    const std::string& foundPath = a.positional[0];
    const std::string& truthPath = a.positional[1];
    const tools::CoverReading foundReading = coverReading(a, "--found-form", SCORE_HELP);
    const tools::CoverReading truthReading = coverReading(a, "--truth-form", SCORE_HELP);
    tools::Cover found = tools::readCover(foundPath, foundReading);
    tools::Cover truth = tools::readCover(truthPath, truthReading);
    bool mapped = false;
    if (a.has("--ids")) {
        found = eval::labelledCover(found, tools::readIdsMap(a.value("--ids")), foundPath,
                                    a.value("--ids"));
    } else if (!a.has("--no-ids")) {
        // A telvo community file of a telvo-prep series is in telvo's ids, its truth in labels.
        std::vector<std::pair<std::string, std::string>> byMap;
        for (auto [cover, path] : {std::pair{&found, &foundPath}, std::pair{&truth, &truthPath}}) {
            const std::string map = eval::seriesMapOf(*path);
            if (map.empty()) continue;
            *cover = eval::labelledCover(*cover, tools::readIdsMap(map), *path, map);
            byMap.emplace_back(*path, map);
            mapped = mapped || cover == &found;
        }
        if (!byMap.empty()) note(eval::defaultMapNote(byMap));
    }
    std::vector<std::string> nodes;
    if (a.has("--nodes")) nodes = eval::readNodeSet(a.value("--nodes"));
    warn(eval::refuseFewShared(eval::nodeMismatch(found, foundPath, truth, truthPath, mapped),
                               a.has("--force")));
    eval::printScoreReport(std::cout,
                           eval::scoreLabelled(found, truth, nodes, a.has("--singletons")));
    return EXIT_OK;
}

int scoreSeries(Arguments& a) {
    a.parse({"--ids", "--truth-form"}, {"--singletons", "--no-ids", "--force"});
    a.expect(4);
    refuseBothMaps(a, SERIES_HELP);
    eval::ScoreSeriesOptions options;
    options.truthReading = coverReading(a, "--truth-form", SERIES_HELP);
    options.run = a.run(0);
    options.truthPrefix = a.positional[3];
    options.idsPath = a.value("--ids");
    options.noIds = a.has("--no-ids");
    options.singletons = a.has("--singletons");
    options.force = a.has("--force");
    eval::scoreSeries(options, std::cout, std::cerr);
    return EXIT_OK;
}

int track(Arguments& a) {
    a.parse({"--jaccard", "--resize", "--ids", "--log", "--out", "--title", "--covers"}, {});
    a.expect(3);
    eval::TrackOptions options;
    options.run = a.run(0);
    options.jaccard = a.share("--jaccard", options.jaccard);
    if (options.jaccard <= 0) throw Usage{"option --jaccard must be above 0", TRACK_HELP};
    options.resize = a.share("--resize", options.resize);
    options.idsPath = a.value("--ids");
    options.logPath = a.value("--log");
    options.outDir = a.value("--out");
    options.title = a.value("--title");
    options.command = commandLine;
    for (const char* name : {"--ids", "--log", "--out", "--title"}) {
        if (a.has(name) && a.value(name).empty()) {
            throw Usage{std::string("option ") + name + " needs a value", TRACK_HELP};
        }
    }
    if (a.has("--covers")) {
        const std::string covers = a.value("--covers");
        if (covers != "static" && covers != "dynamic") {
            throw Usage{"option --covers takes static or dynamic, not '" + covers + "'",
                        TRACK_HELP};
        }
        if (covers == "static") options.covers = eval::Covers::Static;
    }
    if (options.covers == eval::Covers::Static && a.has("--log")) {
        throw Usage{
            "option --log is telvo's output of the dynamic run: it does not go with "
            "--covers static",
            TRACK_HELP};
    }
    eval::track(options, std::cout);
    return EXIT_OK;
}

int sweep(Arguments& a) {
    a.parse({"--truth", "--ids", "--truth-form"},
            {"--singletons", "--grow", "--no-ids", "--force"});
    refuseBothMaps(a, SWEEP_HELP);
    if (a.positional.size() != 1 && a.positional.size() != 2) {
        throw Usage{"expected BASE and optionally THRESHOLDS, got " +
                        std::to_string(a.positional.size()) + " arguments",
                    SWEEP_HELP};
    }
    eval::SweepOptions options;
    options.base = a.positional[0];
    std::string why;
    const std::string list = a.positional.size() == 2 ? a.positional[1] : eval::DEFAULT_THRESHOLDS;
    if (!eval::parseThresholds(list, options.thresholds, why)) throw Usage{why, SWEEP_HELP};
    options.truthPath = a.value("--truth");
    options.truthReading = coverReading(a, "--truth-form", SWEEP_HELP);
    options.idsPath = a.value("--ids");
    options.singletons = a.has("--singletons");
    options.noIds = a.has("--no-ids");
    options.force = a.has("--force");
    options.grow = a.has("--grow");
    // Progress only where someone watches: never in a log or a pipe.
    options.progress = isatty(STDERR_FILENO) == 1;
    for (const char* name : {"--truth", "--ids"}) {
        if (a.has(name) && a.value(name).empty()) {
            throw Usage{std::string("option ") + name + " needs a value", SWEEP_HELP};
        }
    }
    if (options.truthPath.empty() && (a.has("--ids") || options.singletons)) {
        throw Usage{"options --ids and --singletons need --truth", SWEEP_HELP};
    }
    if (options.truthPath.empty() && (options.noIds || options.force || a.has("--truth-form"))) {
        throw Usage{"options --no-ids, --force and --truth-form need --truth", SWEEP_HELP};
    }
    eval::sweep(options, std::cout, std::cerr);
    return EXIT_OK;
}

int events(Arguments& a) {
    a.parse({"--jaccard"}, {});
    a.expect(2);
    const double jaccard = a.share("--jaccard", 0.3);
    if (jaccard <= 0) throw Usage{"option --jaccard must be above 0", EVENTS_HELP};
    const std::vector<tools::Event> found = tools::readEventsFile(a.positional[0]);
    const std::vector<tools::Event> planted = tools::readEventsFile(a.positional[1]);
    eval::Labels labels;
    eval::CoverSource foundCovers(a.positional[0], labels);
    eval::CoverSource plantedCovers(a.positional[1], labels);
    eval::printComparison(std::cout,
                          eval::compareEvents(found, foundCovers, planted, plantedCovers, jaccard));
    return EXIT_OK;
}

eval::StaticSeriesOptions staticSeries(const Arguments& a, std::uint32_t orders) {
    eval::StaticSeriesOptions o;
    o.orders = static_cast<std::uint32_t>(a.whole("--orders", orders, 0, eval::MAX_ORDERS));
    o.seed = a.whole("--seed", eval::DEFAULT_SEED, 0, UINT64_MAX);
    o.jobs = static_cast<std::uint32_t>(a.whole("--jobs", 0, 1, 4096));
    o.grow = a.has("--grow");
    return o;
}

int drift(Arguments& a) {
    a.parse({"--every", "--orders", "--seed", "--truth", "--ids", "--jobs", "--out", "--title"},
            {"--grow", "--no-ids", "--force"});
    a.expect(3);
    refuseBothMaps(a, DRIFT_HELP);
    eval::DriftOptions options;
    options.run = a.run(0);
    options.series = staticSeries(a, 2);
    options.series.every =
        static_cast<std::uint32_t>(a.whole("--every", 1, 1, eval::MAX_CHANGE_FILES));
    options.truthPrefix = a.value("--truth");
    options.idsPath = a.value("--ids");
    options.noIds = a.has("--no-ids");
    options.force = a.has("--force");
    options.outDir = a.value("--out");
    options.title = a.value("--title");
    for (const char* name : {"--truth", "--ids", "--out", "--title"}) {
        if (a.has(name) && a.value(name).empty()) {
            throw Usage{std::string("option ") + name + " needs a value", DRIFT_HELP};
        }
    }
    if (options.truthPrefix.empty() && (a.has("--ids") || options.noIds || options.force)) {
        throw Usage{"options --ids, --no-ids and --force need --truth", DRIFT_HELP};
    }
    eval::drift(options, std::cout, std::cerr);
    return EXIT_OK;
}

int recompute(Arguments& a) {
    a.parse({"--jobs", "--orders", "--seed"}, {"--grow"});
    a.expect(3);
    eval::RecomputeOptions options;
    options.run = a.run(0);
    options.series = staticSeries(a, 0);
    eval::recompute(options, std::cout, std::cerr);
    return EXIT_OK;
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> all(argv + 1, argv + argc);
    if (all.empty()) {
        std::cerr << OVERVIEW;
        return EXIT_USAGE;
    }
    const std::string& verb = all[0];
    if (verb == "--help" || verb == "-h" || verb == "help") {
        std::cout << OVERVIEW;
        return common::flushedOutput("telvo-eval", EXIT_OK);
    }
    struct Verb {
        const char* name;
        const char* help;
        int (*run)(Arguments&);
    };
    const Verb verbs[] = {{"score", SCORE_HELP, score},
                          {"score-series", SERIES_HELP, scoreSeries},
                          {"track", TRACK_HELP, track},
                          {"sweep", SWEEP_HELP, sweep},
                          {"events", EVENTS_HELP, events},
                          {"drift", DRIFT_HELP, drift},
                          {"recompute", RECOMPUTE_HELP, recompute}};
    for (const Verb& v : verbs) {
        if (verb != v.name) continue;
        Arguments arguments(std::vector<std::string>(all.begin() + 1, all.end()), v.help);
        const std::string tool = std::string("telvo-eval ") + v.name;
        commandLine = common::commandLine("telvo-eval", all);
        try {
            v.run(arguments);
            return common::flushedOutput(tool.c_str(), EXIT_OK);
        } catch (const Usage& u) {
            if (u.message.empty()) {
                std::cout << u.text;
                return common::flushedOutput(tool.c_str(), EXIT_OK);
            }
            std::cerr << "telvo-eval " << v.name << ": " << common::messageLine(u.message) << "\n\n"
                      << u.text;
            return EXIT_USAGE;
        } catch (const common::ConflictError& e) {
            std::cerr << "telvo-eval " << v.name << ": " << common::messageLine(e.what()) << '\n';
            return EXIT_USAGE;
        } catch (const tools::InputError& e) {
            std::cerr << "telvo-eval " << v.name << ": " << common::messageLine(e.what()) << '\n';
        } catch (const std::bad_alloc&) {
            std::cerr << "telvo-eval " << v.name << ": not enough memory\n";
        } catch (const eval::Interrupted& i) {
            // Reached only when the signal's own action did not end the process.
            std::cerr << "telvo-eval " << v.name << ": " << common::messageLine(i.what()) << '\n';
        }
        return EXIT_FAILED;
    }
    std::cerr << "telvo-eval: unknown verb '" << common::messageText(verb) << "'\n\n" << OVERVIEW;
    return EXIT_USAGE;
}
