// The measures of measures.h. Everything runs over sparse overlaps: for each community, the
// communities of the other cover that share members with it, found through each node's list
// of communities, so that a cover of a million nodes costs what its memberships cost, and
// nothing is sized by a limit on the node ids.
#include "measures.h"

#include <algorithm>
#include <cmath>
#include <compare>
#include <map>

#include "holders.h"

namespace telvo::eval {

namespace {

struct Overlap {
    std::uint32_t other = 0;   // community of the other cover
    std::uint32_t common = 0;  // members both hold
};

using Rows = std::vector<std::vector<Overlap>>;

// For each community of x, the communities of y it shares members with.
Rows overlapRows(const Communities& x, const Communities& y) {
    const Holders inY(y);
    std::vector<std::uint32_t> count(y.size(), 0);
    std::vector<std::uint32_t> touched;
    Rows rows(x.size());
    for (std::size_t k = 0; k < x.size(); ++k) {
        for (const std::uint32_t v : x[k]) {
            for (const std::uint32_t* l = inY.begin(v); l != inY.end(v); ++l) {
                if (count[*l]++ == 0) touched.push_back(*l);
            }
        }
        rows[k].reserve(touched.size());
        for (const std::uint32_t l : touched) {
            rows[k].push_back({l, count[l]});
            count[l] = 0;
        }
        touched.clear();
    }
    return rows;
}

double h(double p) { return p > 0 ? -p * std::log2(p) : 0.0; }

double share(std::uint64_t count, std::uint32_t n) {
    return static_cast<double>(count) / static_cast<double>(n);
}

double harmonicMean(double a, double b) { return a + b > 0 ? 2 * a * b / (a + b) : 0.0; }

}  // namespace

double entropyOf(std::uint64_t size, std::uint32_t n) {
    return h(share(size, n)) + h(share(n - size, n));
}

double conditionalEntropy(std::uint64_t x, std::uint64_t y, std::uint64_t common, std::uint32_t n) {
    const double p11 = h(share(common, n));
    const double p10 = h(share(x - common, n));
    const double p01 = h(share(y - common, n));
    const double p00 = h(share(n - x - y + common, n));
    if (!(p11 + p00 > p10 + p01)) return -1.0;
    return std::max(0.0, p11 + p10 + p01 + p00 - entropyOf(y, n));
}

namespace {

// What a pair without common members depends on: the two sizes alone. For a size of x, the
// sizes of y whose pair passes the test for the complementary terms, with their H(X_k | Y_l)
// in ascending order, worked out once per size of x; a community of x then needs only the
// first of them of which y has a community it shares nothing with.
class ApartPairs {
public:
    ApartPairs(const Communities& y, std::uint32_t n) : n_(n) {
        std::vector<std::uint64_t> sizes;
        for (const Community& c : y) sizes.push_back(c.size());
        std::sort(sizes.begin(), sizes.end());
        for (const std::uint64_t s : sizes) {
            if (counts_.empty() || counts_.back().first != s) counts_.emplace_back(s, 0);
            ++counts_.back().second;
        }
    }

    // The least H(X_k | Y_l) over the communities of y that share no member with X_k, a
    // community of the given size; sharing: the sizes of those that share members with it,
    // ascending, one entry per community. Negative when no such pair passes.
    double least(std::uint64_t size, const std::vector<std::uint64_t>& sharing) {
        for (const Passing& p : passing(size)) {
            const auto [from, to] = std::equal_range(sharing.begin(), sharing.end(), p.size);
            if (p.communities > static_cast<std::size_t>(to - from)) return p.entropy;
        }
        return -1.0;
    }

private:
    struct Passing {
        double entropy;
        std::uint64_t size;
        std::size_t communities;  // of y with that size
    };

    const std::vector<Passing>& passing(std::uint64_t size) {
        const auto [it, fresh] = bySize_.try_emplace(size);
        if (!fresh) return it->second;
        for (const auto& [s, communities] : counts_) {
            if (s == 0) continue;
            const double c = conditionalEntropy(size, s, 0, n_);
            if (c >= 0) it->second.push_back({c, s, communities});
        }
        std::sort(it->second.begin(), it->second.end(), [](const Passing& a, const Passing& b) {
            return a.entropy < b.entropy || (a.entropy == b.entropy && a.size < b.size);
        });
        return it->second;
    }

    const std::uint32_t n_;
    std::vector<std::pair<std::uint64_t, std::size_t>> counts_;  // size, communities; ascending
    std::map<std::uint64_t, std::vector<Passing>> bySize_;
};

// H(X_k | Y) for every community of x, from the rows of x against y.
std::vector<double> conditionalFrom(const Communities& x, const Communities& y, std::uint32_t n,
                                    const Rows& rows) {
    ApartPairs apart(y, n);
    std::vector<std::uint64_t> rowSizes;
    std::vector<double> result(x.size());
    for (std::size_t k = 0; k < x.size(); ++k) {
        const std::uint64_t size = x[k].size();
        double best = entropyOf(size, n);
        rowSizes.clear();
        for (const Overlap& o : rows[k]) {
            const double c = conditionalEntropy(size, y[o.other].size(), o.common, n);
            if (c >= 0) best = std::min(best, c);
            rowSizes.push_back(y[o.other].size());
        }
        std::sort(rowSizes.begin(), rowSizes.end());
        const double c = apart.least(size, rowSizes);
        if (c >= 0) best = std::min(best, c);
        result[k] = best;
    }
    return result;
}

double nmiLfkFrom(const Communities& x, const Communities& y, std::uint32_t n,
                  const std::vector<double>& xGivenY, const std::vector<double>& yGivenX) {
    if (x.empty() || y.empty()) return x.empty() && y.empty() ? 1.0 : 0.0;
    const auto normalised = [n](const Communities& a, const std::vector<double>& conditional) {
        double sum = 0;
        for (std::size_t k = 0; k < a.size(); ++k) {
            const double whole = entropyOf(a[k].size(), n);
            if (whole > 0) sum += std::min(1.0, conditional[k] / whole);
        }
        return sum / static_cast<double>(a.size());
    };
    return 1.0 - 0.5 * (normalised(x, xGivenY) + normalised(y, yGivenX));
}

double nmiMaxFrom(const Communities& x, const Communities& y, std::uint32_t n,
                  const std::vector<double>& xGivenY, const std::vector<double>& yGivenX) {
    if (x.empty() || y.empty()) return x.empty() && y.empty() ? 1.0 : 0.0;
    const auto total = [n](const Communities& a) {
        double sum = 0;
        for (const Community& c : a) sum += entropyOf(c.size(), n);
        return sum;
    };
    const auto sum = [](const std::vector<double>& values) {
        double s = 0;
        for (const double v : values) s += v;
        return s;
    };
    const double hx = total(x);
    const double hy = total(y);
    const double denominator = std::max(hx, hy);
    if (denominator <= 0) return 1.0;
    const double mutual = 0.5 * (hx - sum(xGivenY) + hy - sum(yGivenX));
    return std::clamp(mutual / denominator, 0.0, 1.0);
}

double bestMatchF1From(const Communities& from, const Communities& to, const Rows& rows) {
    if (from.empty() || to.empty()) return from.empty() && to.empty() ? 1.0 : 0.0;
    double sum = 0;
    for (std::size_t k = 0; k < from.size(); ++k) {
        double best = 0;
        for (const Overlap& o : rows[k]) {
            const double f1 =
                2.0 * o.common / static_cast<double>(from[k].size() + to[o.other].size());
            best = std::max(best, f1);
        }
        sum += best;
    }
    return sum / static_cast<double>(from.size());
}

}  // namespace

std::vector<double> conditionalEntropies(const Communities& x, const Communities& y,
                                         std::uint32_t n) {
    return conditionalFrom(x, y, n, overlapRows(x, y));
}

double nmiLfk(const Communities& x, const Communities& y, std::uint32_t n) {
    return nmiLfkFrom(x, y, n, conditionalEntropies(x, y, n), conditionalEntropies(y, x, n));
}

double nmiMax(const Communities& x, const Communities& y, std::uint32_t n) {
    return nmiMaxFrom(x, y, n, conditionalEntropies(x, y, n), conditionalEntropies(y, x, n));
}

namespace {

// What Omega is made of, over the node pairs that share a community in either cover: how many
// have t_X = j (histX[j], j >= 1), t_Y = j, and t_X = t_Y = j, and how many there are.
struct PairCounts {
    std::vector<std::uint64_t> histX = {0};
    std::vector<std::uint64_t> histY = {0};
    std::vector<std::uint64_t> agree = {0};
    std::uint64_t visited = 0;

    // `pairs` pairs with t_X = a and t_Y = b
    void add(std::uint32_t a, std::uint32_t b, std::uint64_t pairs) {
        if ((a == 0 && b == 0) || pairs == 0) return;
        visited += pairs;
        if (a > 0) bump(histX, a, pairs);
        if (b > 0) bump(histY, b, pairs);
        if (a == b) bump(agree, a, pairs);
    }
    static void bump(std::vector<std::uint64_t>& hist, std::uint32_t j, std::uint64_t pairs) {
        if (j >= hist.size()) hist.resize(j + std::size_t{1}, 0);
        hist[j] += pairs;
    }
};

// The nodes in groups of those that stand in the same communities of both covers. Two nodes
// of one group share all of them; two of different groups share what the groups' lists
// share. So the pairs are counted one pair of groups at a time, weighted by the groups'
// sizes: a community costs the square of the distinct groups among its members, never more
// than the square of its members, and one that a cover's other communities do not cut (a
// giant against a truth of small communities: a group per small one) costs what its
// members cost.
class Groups {
public:
    Groups(const Communities& x, const Communities& y, std::uint32_t n) : inX_(x), inY_(y) {
        std::vector<std::uint32_t> nodes;
        for (std::uint32_t v = 0; v < n; ++v) {
            if (inX_.begin(v) != inX_.end(v) || inY_.begin(v) != inY_.end(v)) nodes.push_back(v);
        }
        std::sort(nodes.begin(), nodes.end(),
                  [this](std::uint32_t u, std::uint32_t v) { return compare(u, v) < 0; });
        for (std::size_t k = 0; k < nodes.size(); ++k) {
            if (k == 0 || compare(nodes[k - 1], nodes[k]) != 0) {
                first_.push_back(nodes[k]);
                size_.push_back(0);
            }
            ++size_.back();
        }
        groupsInX_.resize(x.size());
        groupsInY_.resize(y.size());
        for (std::uint32_t g = 0; g < first_.size(); ++g) {
            for (const std::uint32_t* c = inX_.begin(first_[g]); c != inX_.end(first_[g]); ++c) {
                groupsInX_[*c].push_back(g);
            }
            for (const std::uint32_t* c = inY_.begin(first_[g]); c != inY_.end(first_[g]); ++c) {
                groupsInY_[*c].push_back(g);
            }
        }
    }

    // Every pair of nodes that shares a community; work counts the steps over pairs of groups.
    PairCounts countPairs(std::uint64_t& work) const {
        PairCounts counts;
        const std::uint32_t groups = static_cast<std::uint32_t>(first_.size());
        // for the current group g, the later groups h it shares communities with: countX[h]
        // and countY[h] of them, valid while seen[h] == g + 1
        std::vector<std::uint32_t> countX(groups, 0);
        std::vector<std::uint32_t> countY(groups, 0);
        std::vector<std::uint32_t> seen(groups, 0);
        std::vector<std::uint32_t> later;
        const auto collect = [&](const Holders& in,
                                 const std::vector<std::vector<std::uint32_t>>& groupsIn,
                                 std::vector<std::uint32_t>& count, std::uint32_t g) {
            for (const std::uint32_t* c = in.begin(first_[g]); c != in.end(first_[g]); ++c) {
                const std::vector<std::uint32_t>& list = groupsIn[*c];
                for (auto h = std::upper_bound(list.begin(), list.end(), g); h != list.end(); ++h) {
                    ++work;
                    if (seen[*h] != g + 1) {
                        seen[*h] = g + 1;
                        countX[*h] = 0;
                        countY[*h] = 0;
                        later.push_back(*h);
                    }
                    ++count[*h];
                }
            }
        };
        for (std::uint32_t g = 0; g < groups; ++g) {
            const std::uint64_t size = size_[g];
            counts.add(listed(inX_, g), listed(inY_, g), size * (size - 1) / 2);
            collect(inX_, groupsInX_, countX, g);
            collect(inY_, groupsInY_, countY, g);
            for (const std::uint32_t h : later) counts.add(countX[h], countY[h], size * size_[h]);
            later.clear();
        }
        return counts;
    }

private:
    // Orders nodes by their communities in x, then in y.
    int compare(std::uint32_t u, std::uint32_t v) const {
        const auto lists = [](const Holders& in, std::uint32_t a, std::uint32_t b) {
            return std::lexicographical_compare_three_way(in.begin(a), in.end(a), in.begin(b),
                                                          in.end(b));
        };
        auto order = lists(inX_, u, v);
        if (order == 0) order = lists(inY_, u, v);
        return order < 0 ? -1 : order > 0 ? 1 : 0;
    }
    std::uint32_t listed(const Holders& in, std::uint32_t g) const {
        return static_cast<std::uint32_t>(in.end(first_[g]) - in.begin(first_[g]));
    }

    Holders inX_;
    Holders inY_;
    std::vector<std::uint32_t> first_;  // a node of each group, whose lists are the group's
    std::vector<std::uint64_t> size_;   // nodes of each group
    std::vector<std::vector<std::uint32_t>> groupsInX_;  // groups of each community, ascending
    std::vector<std::vector<std::uint32_t>> groupsInY_;
};

}  // namespace

double omegaIndex(const Communities& x, const Communities& y, std::uint32_t n) {
    return omegaIndex(x, y, n, nullptr);
}

double omegaIndex(const Communities& x, const Communities& y, std::uint32_t n,
                  std::uint64_t* work) {
    if (n < 2) return 1.0;
    std::uint64_t steps = 0;
    const PairCounts counts = Groups(x, y, n).countPairs(steps);
    if (work != nullptr) *work = steps;
    const double m = 0.5 * static_cast<double>(n) * static_cast<double>(n - 1);
    double sharedX = 0;  // pairs with t_X >= 1
    double sharedY = 0;
    double sameShared = 0;  // sum over j >= 1 of N_jX N_jY
    double agreeing = 0;    // pairs with t_X = t_Y >= 1
    const std::vector<std::uint64_t>& histX = counts.histX;
    const std::vector<std::uint64_t>& histY = counts.histY;
    for (std::size_t j = 1; j < std::max(histX.size(), histY.size()); ++j) {
        const double a = j < histX.size() ? static_cast<double>(histX[j]) : 0.0;
        const double b = j < histY.size() ? static_cast<double>(histY[j]) : 0.0;
        sharedX += a;
        sharedY += b;
        sameShared += a * b;
    }
    for (std::size_t j = 1; j < counts.agree.size(); ++j) {
        agreeing += static_cast<double>(counts.agree[j]);
    }
    // 1 - Exp and 1 - Obs, written so that no two numbers near 1 are subtracted:
    // M^2 - (M - sX)(M - sY) - sum_j N_jX N_jY, and the pairs that disagree.
    const double notExpected = (m * (sharedX + sharedY) - sharedX * sharedY - sameShared) / (m * m);
    const double disagreeing = (static_cast<double>(counts.visited) - agreeing) / m;
    if (!(notExpected > 0)) return disagreeing == 0 ? 1.0 : 0.0;
    return (notExpected - disagreeing) / notExpected;
}

double bestMatchF1(const Communities& from, const Communities& to, std::uint32_t) {
    return bestMatchF1From(from, to, overlapRows(from, to));
}

// The rows and conditional entropies of each direction serve every measure that needs them.
Scores scoreCovers(const Communities& found, const Communities& truth, std::uint32_t n) {
    const Rows foundRows = overlapRows(found, truth);
    const Rows truthRows = overlapRows(truth, found);
    const std::vector<double> foundGiven = conditionalFrom(found, truth, n, foundRows);
    const std::vector<double> truthGiven = conditionalFrom(truth, found, n, truthRows);
    Scores s;
    s.nmiMax = nmiMaxFrom(found, truth, n, foundGiven, truthGiven);
    s.nmiLfk = nmiLfkFrom(found, truth, n, foundGiven, truthGiven);
    s.omega = omegaIndex(found, truth, n);
    s.f1Found = bestMatchF1From(found, truth, foundRows);
    s.f1Truth = bestMatchF1From(truth, found, truthRows);
    s.f1 = harmonicMean(s.f1Found, s.f1Truth);
    return s;
}

}  // namespace telvo::eval
