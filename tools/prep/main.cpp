// telvo-prep: turns the edge lists researchers hold into telvo's snapshot series, and telvo's
// community files back into their labels. This file only reads the command line.
#include <cstdlib>
#include <iostream>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "common/edge_list.h"
#include "common/message_text.h"
#include "common/series_manifest.h"
#include "common/standard_output.h"
#include "driver/driver.h"
#include "prep/graph.h"
#include "prep/prep.h"
#include "prep/times.h"

namespace {

using namespace telvo::prep;

constexpr int EXIT_OK = 0;
constexpr int EXIT_FAILED = 1;
constexpr int EXIT_BAD_USAGE = 2;

const char* const OVERVIEW =
    "Usage: telvo-prep <verb> ...\n"
    "  telvo-prep static IN PREFIX                    one edge list -> PREFIX_0.txt, empty\n"
    "                                                 PREFIX_1.txt, PREFIX.ids\n"
    "  telvo-prep temporal IN PREFIX --snapshots K    contacts \"u v t\" -> PREFIX_0.txt ..\n"
    "                                                 PREFIX_K.txt\n"
    "  telvo-prep snapshots G0 G1 ... PREFIX          full snapshots -> base and change files\n"
    "  telvo-prep back PREFIX K THRESHOLD [--out DIR] [--format F]\n"
    "                                       community files in the original labels\n"
    "`telvo-prep <verb> --help` describes a verb and its options.\n";

const char* const READ_HELP =
    "  IN may be compressed (gzip, bzip2, xz or zstd, told by its first bytes); it must be\n"
    "  a regular file, not a pipe or a device.\n"
    "  --delimiter tab|comma|space|auto\n"
    "                   how fields are separated: tabs only, CSV (with \"...\" quoting),\n"
    "                   blanks and tabs; auto (the default) takes tabs when every line holds\n"
    "                   one, CSV when every line holds commas in one count or quotes, else\n"
    "                   blanks, tabs and commas alike\n"
    "  --header yes|no|auto\n"
    "                   whether the first line names the columns; auto (the default) takes\n"
    "                   it for a header by the usual names (source, target, ...) or by its\n"
    "                   shape (words above numbers)\n";

const char* const CAPS_HELP =
    "  --max-degree D   drop the links that would take a node above D neighbours (1..2500)\n"
    "  --max-nodes N    keep only the N nodes with the most links (1..63732)\n"
    "                   without them the whole graph is written; one beyond telvo's default\n"
    "                   capacities is for telvo --grow, which a note and the next: line say\n"
    "  --keep-order     number the labels in order of first appearance (integers by value)\n"
    "                   and write the edges in the input's order; by default labels are\n"
    "                   numbered in sorted order and edges and changes written sorted, so\n"
    "                   that the files, and telvo's results, do not depend on line order\n"
    "  --force          replace or remove files named like the series' snapshots that no\n"
    "                   PREFIX.series lists (files of an earlier series that it lists go\n"
    "                   without it)\n";

std::string usageOf(const std::string& verb) {
    if (verb == "static") {
        return std::string(
                   "Usage: telvo-prep static IN PREFIX [--max-degree D] [--max-nodes N]\n"
                   "Reads the edge list IN (comment lines with # or %, fields separated by "
                   "blanks,\n"
                   "tabs or commas, any labels, extra columns ignored), drops self-loops and "
                   "repeated\n"
                   "or reversed pairs, and writes PREFIX_0.txt (one \"u v\" line per edge, ids "
                   "1..N),\n"
                   "an empty PREFIX_1.txt and PREFIX.ids (telvo id, label). Then:\n"
                   "  telvo PREFIX_0.txt 1 0.7\n"
                   "Options:\n") +
               READ_HELP + CAPS_HELP;
    }
    if (verb == "temporal") {
        return std::string(
                   "Usage: telvo-prep temporal IN PREFIX --snapshots K [options]\n"
                   "Reads contacts \"u v t\" (t a number, or a date such as "
                   "2004-03-15T12:00:00Z),\n"
                   "writes the graph at the cut as PREFIX_0.txt and the changes of K windows "
                   "after\n"
                   "it as PREFIX_1.txt .. PREFIX_K.txt, with PREFIX.ids and PREFIX.snapshots.tsv.\n"
                   "Options:\n"
                   "  --snapshots K      number of change files (1..9999)\n"
                   "  --base-until T     the base file holds the contacts up to time T\n"
                   "  --base-share F     ... up to this share of the time span (default 0.5;\n"
                   "                     of the contacts with --by count)\n"
                   "  --by time|count    windows of equal time (default) or equal contact counts\n"
                   "  --ttl D            an edge expires D after its last contact (D in the unit "
                   "of\n"
                   "                     the times, or with s, min, h, d, w, y); writes removals\n"
                   "  --remove-isolated  with --ttl: a node left without edges is removed (-u 0)\n"
                   "  --until T          contacts after T are left out\n"
                   "  --time-column C    the field that holds the time (default 3)\n"
                   "  --time-unit U      number times are Unix time in s, ms, us or ns: what a\n"
                   "                     duration in seconds (--ttl 2y) becomes; by default\n"
                   "                     taken from the times' magnitude, with a note\n") +
               READ_HELP + CAPS_HELP;
    }
    if (verb == "snapshots") {
        return std::string(
                   "Usage: telvo-prep snapshots G0 G1 ... PREFIX [--max-degree D] [--max-nodes N]\n"
                   "Reads full snapshots (edge lists in any form static reads; a label names the\n"
                   "same node in every file) and writes G0 as PREFIX_0.txt and the difference "
                   "from\n"
                   "each snapshot to the next as PREFIX_1.txt ...: node and edge arrivals, edge "
                   "and\n"
                   "node removals; with PREFIX.ids and PREFIX.snapshots.tsv.\n"
                   "Options:\n") +
               READ_HELP + CAPS_HELP;
    }
    return "Usage: telvo-prep back PREFIX K THRESHOLD [--out DIR] [--format F]\n"
           "Rewrites the community files of `telvo PREFIX_0.txt K THRESHOLD` with the labels of\n"
           "PREFIX.ids: one line per non-empty community, its line number in telvo's file, a\n"
           "tab, then its members' labels separated by blanks (by tabs when a label holds a\n"
           "blank), in PREFIX_i_CID_TELVO_<percent>.labels.txt (in DIR with --out). Of a\n"
           "series of telvo-prep static, PREFIX_0 is the static stage's result.\n"
           "Options:\n"
           "  --out DIR     write the files into DIR\n"
           "  --format F    lines: one community per line (.labels.lines.txt); tsv: a header\n"
           "                node<TAB>community, then one line per membership, the community\n"
           "                being telvo's id (.labels.tsv); csv: the same with commas, quoted\n"
           "                as CSV requires (.labels.csv); json: a list of lists of labels\n"
           "                (.labels.json)\n";
}

struct Usage {
    std::string message;
};

struct Parsed {
    std::vector<std::string> positional;
    std::vector<std::pair<std::string, std::string>> options;  // name, value
    bool help = false;
};

// Options that take a value; the others are flags.
bool takesValue(const std::string& name) {
    static const char* const withValue[] = {
        "--snapshots", "--base-until",  "--base-share", "--by",        "--ttl",
        "--until",     "--time-column", "--max-degree", "--max-nodes", "--out",
        "--delimiter", "--header",      "--time-unit",  "--format"};
    for (const char* w : withValue) {
        if (name == w) return true;
    }
    return false;
}

Parsed parse(const std::vector<std::string>& args, const std::vector<std::string>& allowed) {
    Parsed p;
    bool optionsEnded = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (optionsEnded || a.size() < 2 || a.compare(0, 2, "--") != 0) {
            p.positional.push_back(a);
            continue;
        }
        if (a == "--") {
            optionsEnded = true;
            continue;
        }
        if (a == "--help") {
            p.help = true;
            continue;
        }
        const std::size_t eq = a.find('=');
        const std::string name = a.substr(0, eq);
        bool known = false;
        for (const std::string& n : allowed) known = known || n == name;
        if (!known) throw Usage{"unknown option " + name};
        std::string value;
        if (takesValue(name)) {
            if (eq != std::string::npos) {
                value = a.substr(eq + 1);
            } else if (i + 1 < args.size()) {
                value = args[++i];
            } else {
                throw Usage{name + " needs a value"};
            }
        } else if (eq != std::string::npos) {
            throw Usage{name + " takes no value"};
        }
        for (const auto& [given, ignored] : p.options) {
            if (given == name) throw Usage{name + " is given twice"};
        }
        p.options.emplace_back(name, value);
    }
    return p;
}

std::optional<std::string> option(const Parsed& p, const std::string& name) {
    for (const auto& [n, v] : p.options) {
        if (n == name) return v;
    }
    return std::nullopt;
}

std::uint32_t count(const std::string& name, const std::string& text, std::uint32_t low,
                    std::uint32_t high) {
    char* end = nullptr;
    const bool digits = !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
    const unsigned long long v = digits ? std::strtoull(text.c_str(), &end, 10) : 0;
    if (!digits || text.size() > 12 || v < low || v > high) {
        throw Usage{name + " must be a whole number from " + std::to_string(low) + " to " +
                    std::to_string(high) + ", not '" + text + "'"};
    }
    return static_cast<std::uint32_t>(v);
}

Caps caps(const Parsed& p) {
    Caps c;
    if (const auto d = option(p, "--max-degree"))
        c.maxDegree = count("--max-degree", *d, 1, DEFAULT_DEG);
    if (const auto n = option(p, "--max-nodes")) c.maxNodes = count("--max-nodes", *n, 1, MAX_N);
    return c;
}

void expectPositional(const Parsed& p, std::size_t n, const char* names) {
    if (p.positional.size() != n) {
        throw Usage{std::string("expected ") + names + ", got " +
                    std::to_string(p.positional.size()) + " arguments"};
    }
}

SeriesOptions seriesOptions(const Parsed& p, const std::string& command) {
    SeriesOptions s;
    if (const auto d = option(p, "--delimiter")) {
        const std::pair<const char*, telvo::common::Delimiter> forms[] = {
            {"tab", telvo::common::Delimiter::Tab},
            {"comma", telvo::common::Delimiter::Comma},
            {"space", telvo::common::Delimiter::Space},
            {"auto", telvo::common::Delimiter::Auto}};
        bool known = false;
        for (const auto& [name, form] : forms) {
            if (*d == name) {
                s.read.delimiter = form;
                known = true;
            }
        }
        if (!known) throw Usage{"--delimiter must be tab, comma, space or auto, not '" + *d + "'"};
    }
    if (const auto h = option(p, "--header")) {
        if (*h != "yes" && *h != "no" && *h != "auto")
            throw Usage{"--header must be yes, no or auto, not '" + *h + "'"};
        s.read.header = *h == "yes"  ? telvo::common::HeaderRule::Yes
                        : *h == "no" ? telvo::common::HeaderRule::No
                                     : telvo::common::HeaderRule::Auto;
    }
    s.force = option(p, "--force").has_value();
    s.keepOrder = option(p, "--keep-order").has_value();
    s.command = command;
    return s;
}

int runVerb(const std::string& verb, const std::vector<std::string>& args,
            const std::string& command) {
    const std::vector<std::string> capsOptions = {"--max-degree", "--max-nodes", "--force",
                                                  "--delimiter",  "--header",    "--keep-order"};
    if (verb == "static") {
        const Parsed p = parse(args, capsOptions);
        if (p.help) {
            std::cout << usageOf(verb);
            return EXIT_OK;
        }
        expectPositional(p, 2, "IN PREFIX");
        runStatic({p.positional[0], p.positional[1], caps(p), seriesOptions(p, command)}, std::cout,
                  std::cerr);
        return EXIT_OK;
    }
    if (verb == "temporal") {
        std::vector<std::string> allowed = {"--snapshots", "--base-until",  "--base-share",
                                            "--by",        "--ttl",         "--remove-isolated",
                                            "--until",     "--time-column", "--time-unit"};
        allowed.insert(allowed.end(), capsOptions.begin(), capsOptions.end());
        const Parsed p = parse(args, allowed);
        if (p.help) {
            std::cout << usageOf(verb);
            return EXIT_OK;
        }
        expectPositional(p, 2, "IN PREFIX");
        TemporalOptions o;
        o.input = p.positional[0];
        o.prefix = p.positional[1];
        const auto k = option(p, "--snapshots");
        if (!k) throw Usage{"--snapshots K is needed"};
        o.snapshots = count("--snapshots", *k, 1, MAX_SNAPSHOTS);
        o.baseUntil = option(p, "--base-until");
        if (const auto share = option(p, "--base-share")) {
            if (o.baseUntil) throw Usage{"--base-until and --base-share exclude each other"};
            // A plain decimal, so that the cut can be taken exactly (0.3 of 90 is 27).
            const std::size_t point = share->find('.');
            const std::string whole = share->substr(0, point);
            const std::string fraction = point == std::string::npos ? "" : share->substr(point + 1);
            const bool digits = (whole.empty() || whole == "0") &&
                                !(whole.empty() && fraction.empty()) && fraction.size() <= 18 &&
                                fraction.find_first_not_of("0123456789") == std::string::npos;
            if (!digits) {
                throw Usage{
                    "--base-share must be a decimal from 0 up to (not including) 1, such as "
                    "0.5, not '" +
                    *share + "'"};
            }
            o.baseShare = *share;
        }
        if (const auto by = option(p, "--by")) {
            if (*by != "time" && *by != "count")
                throw Usage{"--by must be time or count, not '" + *by + "'"};
            o.byCount = *by == "count";
        }
        o.ttl = option(p, "--ttl");
        o.removeIsolated = option(p, "--remove-isolated").has_value();
        if (o.removeIsolated && !o.ttl) {
            throw Usage{
                "--remove-isolated needs --ttl: without expiry no node is left without edges"};
        }
        o.until = option(p, "--until");
        if (const auto c = option(p, "--time-column"))
            o.timeColumn = count("--time-column", *c, 3, 1000);
        o.timeUnit = option(p, "--time-unit");
        if (o.timeUnit && !unitNamed(*o.timeUnit))
            throw Usage{"--time-unit must be s, ms, us or ns, not '" + *o.timeUnit + "'"};
        o.caps = caps(p);
        o.series = seriesOptions(p, command);
        runTemporal(o, std::cout, std::cerr);
        return EXIT_OK;
    }
    if (verb == "snapshots") {
        const Parsed p = parse(args, capsOptions);
        if (p.help) {
            std::cout << usageOf(verb);
            return EXIT_OK;
        }
        if (p.positional.size() < 3) {
            throw Usage{
                "expected at least two snapshots and PREFIX (for one graph use telvo-prep "
                "static)"};
        }
        if (p.positional.size() - 2 > MAX_SNAPSHOTS) {
            throw Usage{"at most " + std::to_string(MAX_SNAPSHOTS + 1) + " snapshots"};
        }
        SnapshotsOptions o;
        o.inputs.assign(p.positional.begin(), p.positional.end() - 1);
        o.prefix = p.positional.back();
        o.caps = caps(p);
        o.series = seriesOptions(p, command);
        runSnapshots(o, std::cout, std::cerr);
        return EXIT_OK;
    }
    if (verb == "back") {
        const Parsed p = parse(args, {"--out", "--format"});
        if (p.help) {
            std::cout << usageOf(verb);
            return EXIT_OK;
        }
        expectPositional(p, 3, "PREFIX K THRESHOLD");
        BackOptions o;
        o.prefix = p.positional[0];
        o.count = count("K", p.positional[1], 0, MAX_SNAPSHOTS);
        o.threshold = p.positional[2];
        double threshold = 0;
        if (!telvo::acceptThreshold(o.threshold.c_str(), threshold)) {
            throw Usage{
                "THRESHOLD must be a number above -1 and below 100, as telvo takes it, "
                "not '" +
                o.threshold + "'"};
        }
        o.outDir = option(p, "--out");
        if (const auto format = option(p, "--format")) {
            if (!telvo::common::parseCoverFormat(*format, o.format)) {
                throw Usage{"--format must be lines, tsv, csv or json, not '" + *format + "'"};
            }
        }
        runBack(o, std::cout, std::cerr);
        return EXIT_OK;
    }
    std::cerr << "telvo-prep: unknown verb '" << telvo::common::messageText(verb) << "'\n\n"
              << OVERVIEW;
    return EXIT_BAD_USAGE;
}

// The run's summary is its result: a standard output that cannot be written (a full disk,
// /dev/full, a closed pipe) ends the run with a failure, not with status 0.
int flushedOutput() { return telvo::common::flushedOutput("telvo-prep", EXIT_OK); }

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> all(argv + 1, argv + argc);
    if (all.empty() || all[0] == "--help" || all[0] == "-h" || all[0] == "help") {
        if (all.empty()) {
            std::cerr << OVERVIEW;
            return EXIT_BAD_USAGE;
        }
        std::cout << OVERVIEW;
        return flushedOutput();
    }
    const std::string verb = all[0];
    const std::vector<std::string> args(all.begin() + 1, all.end());
    try {
        const int status = runVerb(verb, args, telvo::common::commandLine("telvo-prep", all));
        return status == EXIT_OK ? flushedOutput() : status;
    } catch (const Usage& u) {
        std::cerr << "telvo-prep " << telvo::common::messageText(verb) << ": "
                  << telvo::common::messageLine(u.message) << "\n\n"
                  << usageOf(verb);
        return EXIT_BAD_USAGE;
    } catch (const Misuse& m) {
        std::cerr << "telvo-prep " << telvo::common::messageText(verb) << ": "
                  << telvo::common::messageLine(m.what()) << "\n";
        return EXIT_BAD_USAGE;
    } catch (const Failure& f) {
        std::cerr << "telvo-prep: " << telvo::common::messageLine(f.what()) << "\n";
    } catch (const telvo::common::InputError& e) {
        std::cerr << "telvo-prep: " << telvo::common::messageLine(e.what()) << "\n";
    } catch (const std::bad_alloc&) {
        std::cerr << "telvo-prep: not enough memory\n";
    } catch (const std::exception& e) {
        std::cerr << "telvo-prep: internal error: " << telvo::common::messageLine(e.what()) << "\n";
    }
    return EXIT_FAILED;
}
