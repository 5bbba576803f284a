// Everything a run of telvo-gen is told: the planted structure, the evolution and where the
// files go. Presets fill it, command-line options override single fields.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace telvo::gen {

// Hard limits of telvo's default mode; a file beyond them makes the tool stop with an error.
// Files for telvo --grow (the option --grow, the preset large) have none of them.
constexpr std::uint32_t MAX_NODES = 63732;
constexpr std::uint32_t MAX_DEGREE = 2500;
constexpr std::uint32_t MAX_SNAPSHOTS = 9999;
// The generator's own bound: it counts link ends (n times k, and the links added to them)
// in 32 bits.
constexpr std::uint64_t MAX_LINK_ENDS = std::uint64_t{1} << 31;

struct Params {
    std::string preset = "sample";
    std::uint64_t seed = 1;
    std::string outDir = ".";
    std::string prefix;  // empty: the preset's name

    // Planted structure of the last snapshot.
    std::uint32_t n = 0;
    double k = 0;  // mean degree
    std::uint32_t maxk = 0;
    double t1 = 0;  // degree exponent
    double t2 = 0;  // community-size exponent
    std::uint32_t minc = 0;
    std::uint32_t maxc = 0;
    double mu = 0;         // share of each node's links that leave its communities
    std::uint32_t on = 0;  // overlapping nodes
    std::uint32_t om = 1;  // memberships of each overlapping node

    // Evolution.
    std::uint32_t snapshots = 0;    // change files
    double baseShare = 0.5;         // share of the last snapshot's edges in the base file
    double newcomers = 0.2;         // share of nodes that join after the base snapshot
    double removalShare = 0.04;     // share of change groups that remove something
    double nodeRemovalShare = 0.1;  // share of removals that take a whole node away
    double eventShare = 0.2;        // share of communities that merge, split, are born or die

    bool quiet = false;
    bool lfrFiles = false;  // also network.dat and community.dat of the last snapshot
    bool grow = false;      // files for telvo --grow: no limit of the default mode applies
    std::string command;    // the command line, for the series' manifest

    std::string filePrefix() const { return prefix.empty() ? preset : prefix; }
    // Most links a node may have at any time: telvo's limit, or for --grow the largest
    // degree asked for, so that no passing link lifts a hub above it.
    std::uint32_t degreeLimit() const { return grow ? maxk : MAX_DEGREE; }
};

enum class ParseResult { Run, Help, Error };

// Fills params from the arguments (argv[0] excluded). On Error, message is one line.
ParseResult parseArguments(const std::vector<std::string>& args, Params& params,
                           std::string& message);

// A one-line reason when the parameters cannot give files the tool accepts, else empty.
std::string validate(const Params& params);

std::string usageText();

// Names of the presets, for the usage text and tests.
const std::vector<std::string>& presetNames();

// Loads a preset by name; false for an unknown name.
bool applyPreset(const std::string& name, Params& params);

}  // namespace telvo::gen
