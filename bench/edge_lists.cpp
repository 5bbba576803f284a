// Large edge lists for telvo-prep's memory and time figures (docs/prep.md, "Memory, and a
// graph of 100 million edges"), written to standard output as "u v" lines:
//   telvo-edge-lists pa N M SEED       preferential attachment: node v > M + 1 links to M
//                                      endpoints drawn uniformly from all endpoints so far
//                                      (the first M + 1 nodes form a clique), in arrival order
//   telvo-edge-lists skewed N M SEED   M edges, each from floor(N * r * r) (r uniform in
//                                      [0, 1)) to a uniform node: hubs among the low ids
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

namespace {

void pa(std::uint64_t n, std::uint64_t m, std::mt19937_64& rng) {
    std::vector<std::uint32_t> ends;
    ends.reserve(2 * n * m);
    for (std::uint32_t v = 1; v <= m + 1; ++v) {
        for (std::uint32_t u = 1; u < v; ++u) {
            std::printf("%u %u\n", v, u);
            ends.push_back(u);
            ends.push_back(v);
        }
    }
    for (std::uint64_t v = m + 2; v <= n; ++v) {
        const std::size_t size = ends.size();
        for (std::uint64_t k = 0; k < m; ++k) {
            const std::uint32_t u = ends[rng() % size];
            std::printf("%llu %u\n", static_cast<unsigned long long>(v), u);
            ends.push_back(u);
            ends.push_back(static_cast<std::uint32_t>(v));
        }
    }
}

void skewed(std::uint64_t n, std::uint64_t m, std::mt19937_64& rng) {
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    for (std::uint64_t i = 0; i < m; ++i) {
        const double r = unit(rng);
        std::printf("%llu\t%llu\n", static_cast<unsigned long long>(static_cast<double>(n) * r * r),
                    static_cast<unsigned long long>(rng() % n));
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 5 || (std::strcmp(argv[1], "pa") != 0 && std::strcmp(argv[1], "skewed") != 0)) {
        std::fprintf(stderr, "Usage: telvo-edge-lists pa|skewed N M SEED\n");
        return 2;
    }
    const std::uint64_t n = std::strtoull(argv[2], nullptr, 10);
    const std::uint64_t m = std::strtoull(argv[3], nullptr, 10);
    std::mt19937_64 rng(std::strtoull(argv[4], nullptr, 10));
    static char buffer[1 << 20];
    std::setvbuf(stdout, buffer, _IOFBF, sizeof buffer);
    if (argv[1][0] == 'p') {
        pa(n, m, rng);
    } else {
        skewed(n, m, rng);
    }
    return std::fflush(stdout) == 0 ? 0 : 1;
}
