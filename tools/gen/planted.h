// The planted overlapping benchmark of the last snapshot: power-law degrees (exponent t1),
// power-law community sizes (exponent t2), a share mu of every node's links leaving its
// communities, and `on` nodes that each belong to `om` communities. The evolution is built
// backwards from it, so that the last snapshot is this graph.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "gen/pair_set.h"
#include "gen/params.h"
#include "gen/rng.h"

namespace telvo::gen {

constexpr std::uint32_t NO_COMMUNITY = 0xffffffffu;

// Parameters that pass validate() but still admit no graph (say, a mean degree the degree
// law cannot reach). Reported like any other bad parameter.
class ParamError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct Link {
    std::uint32_t u = 0;
    std::uint32_t v = 0;
    std::uint32_t community = NO_COMMUNITY;  // the community whose wiring made it, if any
};

struct Planted {
    std::uint32_t n = 0;
    double lowestDegree = 1;                              // lower end of the degree law
    std::vector<std::uint32_t> degree;                    // by node id; entry 0 unused
    std::vector<std::vector<std::uint32_t>> members;      // by community, ascending ids
    std::vector<std::vector<std::uint32_t>> communities;  // by node id, ascending
    std::vector<Link> links;
    PairSet pairs;  // every link, for quick look-up
};

// Throws ParamError when the parameters admit no such graph.
Planted plantStructure(const Params& params, Rng& rng);

// Discrete power law, P(d) proportional to d^-t on floor(lo)..hi, where floor(lo) has only
// the weight 1 - (lo - floor(lo)): the mean then moves smoothly with a real lower end.
class DiscreteLaw {
public:
    DiscreteLaw(double lo, std::uint32_t hi, double t);
    std::uint32_t draw(Rng& rng) const;
    double mean() const { return mean_; }

private:
    std::uint32_t first_ = 1;
    std::vector<double> cdf_;
    double mean_ = 0;
};

// The real lower end of a degree law on ..maxk with exponent t whose mean is k.
double lowerEndForMean(double k, std::uint32_t maxk, double t);

bool shareCommunity(const Planted& planted, std::uint32_t u, std::uint32_t v);

}  // namespace telvo::gen
