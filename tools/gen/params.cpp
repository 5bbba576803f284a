#include "gen/params.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <functional>
#include <limits>
#include <set>
#include <sstream>
#include <system_error>

namespace telvo::gen {

namespace {

Params samplePreset() {
    Params p;
    p.preset = "sample";
    p.n = 300;
    p.k = 10;
    p.maxk = 30;
    p.t1 = 2.5;
    p.t2 = 1.5;
    p.minc = 8;
    p.maxc = 40;
    p.mu = 0.2;
    p.on = 30;
    p.om = 2;
    p.snapshots = 4;
    // Removals and events are far more frequent than in a friendship network so that four
    // small change files already hold every kind of change.
    p.removalShare = 0.15;
    p.nodeRemovalShare = 0.15;
    p.eventShare = 0.5;
    return p;
}

Params smallPreset() {
    Params p;
    p.preset = "small";
    p.n = 5000;
    p.k = 20;
    p.maxk = 250;
    p.t1 = 2.9;
    p.t2 = 1.8;
    p.minc = 15;
    p.maxc = 300;
    p.mu = 0.25;
    p.on = 500;
    p.om = 2;
    p.snapshots = 10;
    return p;
}

Params headlinePreset() {
    Params p;
    p.preset = "headline";
    p.n = 63731;
    p.k = 25.64;
    p.maxk = 1100;
    p.t1 = 2.9;
    p.t2 = 3;
    p.minc = 20;
    p.maxc = 1200;
    p.mu = 0.275;
    p.on = 6000;
    p.om = 2;
    p.snapshots = 25;
    return p;
}

// A network of a million nodes in the shape of the public ones with ground-truth communities,
// for telvo --grow: hubs far above the default mode's 2,500 neighbours, communities of 10 to
// 1,000 members, and about 1% of the links changing in each of the ten change files.
constexpr std::uint32_t LARGE_NODES = 1000000;
constexpr std::uint32_t LARGE_MAXK = 20000;
constexpr std::uint32_t LARGE_MAXC = 1000;

Params largePreset() {
    Params p;
    p.preset = "large";
    p.grow = true;
    p.n = LARGE_NODES;
    p.k = 22;
    p.maxk = LARGE_MAXK;
    p.t1 = 2.5;
    p.t2 = 2;
    p.minc = 10;
    p.maxc = LARGE_MAXC;
    p.mu = 0.3;
    p.on = LARGE_NODES / 10;
    p.om = 2;
    p.snapshots = 10;
    p.baseShare = 0.9;
    p.newcomers = 0.03;
    p.removalShare = 0.1;
    return p;
}

// The large preset at another --n keeps its shape: the largest degree follows n^(2/3), the
// natural cutoff of a degree law with exponent 2.5 (20,000 at a million nodes), a tenth of the
// nodes overlap, and no community exceeds a twentieth of the nodes. A value given explicitly
// is kept.
void scaleLarge(Params& p, const std::set<std::string>& given) {
    const double share = static_cast<double>(p.n) / LARGE_NODES;
    if (given.count("--maxk") == 0) {
        const double top = std::round(LARGE_MAXK * std::cbrt(share * share));
        p.maxk = static_cast<std::uint32_t>(std::max(2.0, std::min(top, p.n - 1.0)));
    }
    if (given.count("--on") == 0) p.on = p.n / 10;
    if (given.count("--maxc") == 0) p.maxc = std::max(p.minc, std::min(LARGE_MAXC, p.n / 20));
}

bool parseUnsigned(const std::string& text, std::uint64_t& out) {
    if (text.empty() || text[0] == '+' || text[0] == '-') return false;
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, out);
    return ec == std::errc() && ptr == end;
}

bool parseReal(const std::string& text, double& out) {
    if (text.empty()) return false;
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, out);
    return ec == std::errc() && ptr == end && std::isfinite(out);
}

using Setter = std::function<bool(Params&, const std::string&)>;

Setter count(std::uint32_t Params::*field) {
    return [field](Params& p, const std::string& text) {
        std::uint64_t value = 0;
        if (!parseUnsigned(text, value) || value > std::numeric_limits<std::uint32_t>::max()) {
            return false;
        }
        p.*field = static_cast<std::uint32_t>(value);
        return true;
    };
}

Setter real(double Params::*field) {
    return [field](Params& p, const std::string& text) { return parseReal(text, p.*field); };
}

struct Option {
    const char* name;
    Setter set;
};

const std::vector<Option>& valueOptions() {
    static const std::vector<Option> options = {
        {"--seed", [](Params& p, const std::string& t) { return parseUnsigned(t, p.seed); }},
        {"--out",
         [](Params& p, const std::string& t) {
             p.outDir = t;
             return !t.empty();
         }},
        {"--prefix",
         [](Params& p, const std::string& t) {
             p.prefix = t;
             return !t.empty() && t.find('/') == std::string::npos;
         }},
        {"--n", count(&Params::n)},
        {"--k", real(&Params::k)},
        {"--maxk", count(&Params::maxk)},
        {"--t1", real(&Params::t1)},
        {"--t2", real(&Params::t2)},
        {"--minc", count(&Params::minc)},
        {"--maxc", count(&Params::maxc)},
        {"--mu", real(&Params::mu)},
        {"--on", count(&Params::on)},
        {"--om", count(&Params::om)},
        {"--snapshots", count(&Params::snapshots)},
        {"--base-share", real(&Params::baseShare)},
        {"--newcomers", real(&Params::newcomers)},
        {"--removal-share", real(&Params::removalShare)},
        {"--node-removal-share", real(&Params::nodeRemovalShare)},
        {"--events", real(&Params::eventShare)},
    };
    return options;
}

// The classic benchmark's own spellings of the structure's options.
const char* const CLASSIC[][2] = {
    {"-N", "--n"},   {"-k", "--k"},       {"-maxk", "--maxk"}, {"-mu", "--mu"}, {"-t1", "--t1"},
    {"-t2", "--t2"}, {"-minc", "--minc"}, {"-maxc", "--maxc"}, {"-on", "--on"}, {"-om", "--om"},
};

const Option* findOption(const std::string& name) {
    std::string wanted = name;
    for (const auto& [classic, own] : CLASSIC) {
        if (name == classic) wanted = own;
    }
    for (const Option& option : valueOptions()) {
        if (wanted == option.name) return &option;
    }
    return nullptr;
}

// Splits "--name=value" and "--name value" alike; false when the value is missing.
bool takeValue(const std::vector<std::string>& args, std::size_t& i, std::string& name,
               std::string& value) {
    const std::string& arg = args[i];
    const std::size_t eq = arg.find('=');
    if (eq != std::string::npos) {
        name = arg.substr(0, eq);
        value = arg.substr(eq + 1);
        return true;
    }
    name = arg;
    if (i + 1 >= args.size()) return false;
    value = args[++i];
    return true;
}

// The preset decides every default, so it is found before any override is applied.
bool choosePreset(const std::vector<std::string>& args, Params& params, std::string& message) {
    std::string chosen = "sample";
    std::uint32_t presets = 0;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--preset" && i + 1 < args.size()) chosen = args[i + 1];
        if (args[i].rfind("--preset=", 0) == 0) chosen = args[i].substr(9);
        presets += args[i] == "--preset" || args[i].rfind("--preset=", 0) == 0 ? 1 : 0;
    }
    if (presets > 1) {
        message = "option --preset is given twice";
        return false;
    }
    if (applyPreset(chosen, params)) return true;
    message = "unknown preset '" + chosen + "' (choose sample, small, headline or large)";
    return false;
}

bool isOutside(double x, double lo, double hi) { return !(x >= lo && x <= hi); }

// The range of a count that telvo's default mode caps and --grow does not.
std::string countRange(std::uint32_t lo, std::uint32_t cap, const char* limit, bool grow) {
    if (grow) return "at least " + std::to_string(lo);
    return "between " + std::to_string(lo) + " and " + std::to_string(cap) + " (the tool's " +
           limit + " limit; --grow lifts it)";
}

}  // namespace

const std::vector<std::string>& presetNames() {
    static const std::vector<std::string> names = {"sample", "small", "headline", "large"};
    return names;
}

bool applyPreset(const std::string& name, Params& params) {
    if (name == "sample") {
        params = samplePreset();
    } else if (name == "small") {
        params = smallPreset();
    } else if (name == "headline") {
        params = headlinePreset();
    } else if (name == "large") {
        params = largePreset();
    } else {
        return false;
    }
    return true;
}

ParseResult parseArguments(const std::vector<std::string>& args, Params& params,
                           std::string& message) {
    for (const std::string& arg : args) {
        if (arg == "--help" || arg == "-h") return ParseResult::Help;
    }
    if (!choosePreset(args, params, message)) return ParseResult::Error;
    bool stress = false;
    double explicitRemoval = -1;
    std::set<std::string> given;  // options set on the command line
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--stress") {
            stress = true;
            continue;
        }
        if (args[i] == "--quiet") {
            params.quiet = true;
            continue;
        }
        if (args[i] == "--lfr-files") {
            params.lfrFiles = true;
            continue;
        }
        if (args[i] == "--grow") {
            params.grow = true;
            continue;
        }
        std::string name;
        std::string value;
        const bool hasValue = takeValue(args, i, name, value);
        if (name == "--preset") {
            if (!hasValue) break;
            continue;
        }
        const Option* option = findOption(name);
        if (option == nullptr) {
            message = "unknown option '" + name + "'";
            return ParseResult::Error;
        }
        if (!hasValue) {
            message = "option " + name + " needs a value";
            return ParseResult::Error;
        }
        // The first value would be dropped without a word (-N and --n are one option).
        if (given.count(option->name) > 0) {
            message = std::string("option ") + option->name + " is given twice";
            return ParseResult::Error;
        }
        if (!option->set(params, value)) {
            message = "option " + name + " cannot take the value '" + value + "'";
            return ParseResult::Error;
        }
        if (name == "--removal-share") explicitRemoval = params.removalShare;
        given.insert(option->name);
    }
    if (params.preset == "large") scaleLarge(params, given);
    // About half of all changes remove something; an explicit share still wins.
    if (stress && explicitRemoval < 0) params.removalShare = 0.5;
    return ParseResult::Run;
}

std::string validate(const Params& p) {
    std::ostringstream why;
    if (p.n < 10 || (!p.grow && p.n > MAX_NODES)) {
        why << "--n must be " << countRange(10, MAX_NODES, "node", p.grow);
    } else if (p.maxk < 2 || (!p.grow && p.maxk > MAX_DEGREE)) {
        why << "--maxk must be " << countRange(2, MAX_DEGREE, "neighbour", p.grow);
    } else if (p.maxk >= p.n) {
        why << "--maxk must be below --n";
    } else if (isOutside(p.k, 2, p.maxk)) {
        why << "--k must be at least 2 and at most --maxk";
    } else if (p.k * p.n >= static_cast<double>(MAX_LINK_ENDS)) {
        why << "--n times --k must stay below " << MAX_LINK_ENDS
            << " (the generator counts link ends in 32 bits)";
    } else if (isOutside(p.t1, 0, 10) || isOutside(p.t2, 0, 10)) {
        why << "--t1 and --t2 must be between 0 and 10";
    } else if (p.minc < 3) {
        why << "--minc must be at least 3";
    } else if (p.minc > p.maxc) {
        why << "--minc must not exceed --maxc";
    } else if (p.maxc > p.n) {
        why << "--maxc must not exceed --n";
    } else if (isOutside(p.mu, 0, 1)) {
        why << "--mu must be between 0 and 1";
    } else if (p.om < 1) {
        why << "--om must be at least 1";
    } else if (p.on > p.n) {
        why << "--on must not exceed --n";
    } else if (p.om > 1 && p.on > 0 &&
               p.om * std::uint64_t{p.minc} > p.n + std::uint64_t{p.on} * (p.om - 1)) {
        why << "--om is too large: the communities cannot hold that many memberships";
    } else if (p.snapshots < 1 || p.snapshots > MAX_SNAPSHOTS) {
        why << "--snapshots must be between 1 and " << MAX_SNAPSHOTS;
    } else if (isOutside(p.baseShare, 0.01, 1)) {
        why << "--base-share must be between 0.01 and 1";
    } else if (isOutside(p.newcomers, 0, 0.9)) {
        why << "--newcomers must be between 0 and 0.9";
    } else if (isOutside(p.removalShare, 0, 0.8)) {
        why << "--removal-share must be between 0 and 0.8";
    } else if (isOutside(p.nodeRemovalShare, 0, 1)) {
        why << "--node-removal-share must be between 0 and 1";
    } else if (isOutside(p.eventShare, 0, 1)) {
        why << "--events must be between 0 and 1";
    }
    return why.str();
}

std::string usageText() {
    return R"(Usage: telvo-gen [--preset NAME] [--seed S] [--out DIR] [--prefix P] [options]

Writes a planted overlapping-community benchmark that changes over time, in telvo's formats:
  P_0.txt            base snapshot, one edge "u v" per line
  P_1.txt .. P_K.txt change files (records "u v", "-u v", "-u 0")
  P_0.cover .. P_K.cover  planted communities of each snapshot, one per line
  P_events.tsv       planted events (birth, death, continuation, growth, contraction, merge,
                     split) between snapshots, ids being lines of the cover files
  P.series           the manifest: every other file with its size and SHA-256
The same seed and options always give the same files.

Presets (default sample; P defaults to the preset's name):
  sample    300 nodes, 4 change files, every kind of change (examples/ holds it)
  small     5,000 nodes, 10 change files
  headline  63,731 nodes, about 817,000 edges at the end, base with about half, 25 change files
  large     1,000,000 nodes, about 11 million edges, hubs of 20,000 links, 10 change files
            of about 1% of the links each; for telvo --grow (at another --n the largest
            degree, the overlapping nodes and the largest community follow it)

Planted structure of the last snapshot (the classic benchmark's spellings -N -k -maxk -mu
-t1 -t2 -minc -maxc -on -om work too):
  --n N              nodes (ids 1..N, at most 63732 without --grow)
  --k X              mean degree                 --maxk D   largest degree (at most 2500
                                                            without --grow)
  --t1 X             degree exponent             --t2 X     community-size exponent
  --minc C           smallest community          --maxc C   largest community
  --mu X             share of each node's links that leave its communities (0..1)
  --on N             overlapping nodes           --om M     communities of each of them
Evolution:
  --snapshots K      change files
  --base-share X     share of the last snapshot's edges already in the base file
  --newcomers X      share of nodes that arrive after the base snapshot
  --removal-share X  share of change groups that remove an edge or a node
  --node-removal-share X  share of those removals that take a whole node away
  --events X         share of communities that merge, split, are born or die
  --stress           removal share 0.5 (unless --removal-share is given)
  --grow             files for telvo --grow: node ids above 63732, degrees and node
                     arrivals above 2500 (no degree then exceeds --maxk)
Other:
  --seed S           random seed (default 1)
  --out DIR          output folder, made when missing (default .)
  --prefix P         file names P_0.txt ... (default: the preset's name)
  --lfr-files        also network.dat (links both ways) and community.dat (node, then its
                     communities) of the last snapshot, as the classic benchmark writes them
  --quiet            no summary
  --help             this text
)";
}

}  // namespace telvo::gen
