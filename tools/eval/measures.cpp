// The measures of measures.h. Everything runs over sparse overlaps: for each community, the
// communities of the other cover that share members with it, found through each node's list
// of communities, so that a cover of a million nodes costs what its memberships cost, and
// nothing is sized by a limit on the node ids.
#include "measures.h"

#include <algorithm>
#include <cmath>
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

double omegaIndex(const Communities& x, const Communities& y, std::uint32_t n) {
    if (n < 2) return 1.0;
    const Holders inX(x);
    const Holders inY(y);
    // For the current node i, the later nodes j it shares a community with: countX[j] and
    // countY[j] communities, valid while seen[j] == i + 1.
    std::vector<std::uint32_t> countX(n, 0);
    std::vector<std::uint32_t> countY(n, 0);
    std::vector<std::uint32_t> seen(n, 0);
    std::vector<std::uint32_t> later;
    std::vector<std::uint64_t> histX(1, 0);  // pairs with t_X = j, for j >= 1
    std::vector<std::uint64_t> histY(1, 0);
    std::vector<std::uint64_t> agree(1, 0);  // pairs with t_X = t_Y = j, for j >= 1
    std::uint64_t visited = 0;               // pairs with t_X > 0 or t_Y > 0
    const auto collect = [&](const Holders& in, const Communities& cover,
                             std::vector<std::uint32_t>& count, std::uint32_t i) {
        for (const std::uint32_t* c = in.begin(i); c != in.end(i); ++c) {
            const Community& members = cover[*c];
            for (auto j = std::upper_bound(members.begin(), members.end(), i); j != members.end();
                 ++j) {
                if (seen[*j] != i + 1) {
                    seen[*j] = i + 1;
                    countX[*j] = 0;
                    countY[*j] = 0;
                    later.push_back(*j);
                }
                ++count[*j];
            }
        }
    };
    const auto bump = [](std::vector<std::uint64_t>& hist, std::uint32_t j) {
        if (j >= hist.size()) hist.resize(j + std::size_t{1}, 0);
        ++hist[j];
    };
    for (std::uint32_t i = 0; i < n; ++i) {
        collect(inX, x, countX, i);
        collect(inY, y, countY, i);
        visited += later.size();
        for (const std::uint32_t j : later) {
            if (countX[j] > 0) bump(histX, countX[j]);
            if (countY[j] > 0) bump(histY, countY[j]);
            if (countX[j] == countY[j]) bump(agree, countX[j]);
        }
        later.clear();
    }
    const double m = 0.5 * static_cast<double>(n) * static_cast<double>(n - 1);
    double sharedX = 0;  // pairs with t_X >= 1
    double sharedY = 0;
    double sameShared = 0;  // sum over j >= 1 of N_jX N_jY
    double agreeing = 0;    // pairs with t_X = t_Y >= 1
    for (std::size_t j = 1; j < std::max(histX.size(), histY.size()); ++j) {
        const double a = j < histX.size() ? static_cast<double>(histX[j]) : 0.0;
        const double b = j < histY.size() ? static_cast<double>(histY[j]) : 0.0;
        sharedX += a;
        sharedY += b;
        sameShared += a * b;
    }
    for (std::size_t j = 1; j < agree.size(); ++j) agreeing += static_cast<double>(agree[j]);
    // 1 - Exp and 1 - Obs, written so that no two numbers near 1 are subtracted:
    // M^2 - (M - sX)(M - sY) - sum_j N_jX N_jY, and the pairs that disagree.
    const double notExpected = (m * (sharedX + sharedY) - sharedX * sharedY - sameShared) / (m * m);
    const double disagreeing = (static_cast<double>(visited) - agreeing) / m;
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
