// telvo's static stage on the graph of every snapshot of a run (snapshot_edges.h), each a run
// of its own on the cores given (static_runs.h): what telvo-eval recompute writes beside
// telvo's files and what telvo-eval drift sets against telvo's dynamic covers.
//
// Besides the graph in its file order, a snapshot may be run on shuffled orders of the same
// lines: shuffle r (1, 2, ...) of snapshot t is drawn from the seed s by shuffleSeed(s, t, r),
// so that one seed gives the same orders in both verbs, whatever the number of jobs.
#pragma once

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <string>
#include <vector>

#include "run_files.h"
#include "series.h"
#include "static_runs.h"
#include "track.h"

namespace telvo::eval {

constexpr std::uint64_t DEFAULT_SEED = 1;
constexpr std::uint32_t MAX_ORDERS = 100;

std::uint64_t shuffleSeed(std::uint64_t seed, std::uint32_t snapshot, std::uint32_t order);

struct StaticSeriesOptions {
    std::uint32_t every = 1;   // every J-th snapshot, and the last
    std::uint32_t orders = 0;  // shuffled orders beside the file's
    std::uint64_t seed = DEFAULT_SEED;
    std::uint32_t jobs = 0;  // 0: every core this process may use
    bool grow = false;       // telvo --grow for every run; without, chosen by each graph
};

// One snapshot's graph and what the static stage found on it.
struct StaticSnapshot {
    std::uint32_t snapshot = 0;
    std::uint32_t nodes = 0;  // with a link
    std::uint64_t links = 0;
    std::vector<std::uint32_t> present;  // the nodes with a link, ascending
    std::vector<StaticResult> runs;      // [0] the file's order, [r] shuffle r
};

// The snapshots 0, J, 2J, ... and the last, in order. Notes (a graph beyond telvo's default
// capacities) go to notes; on a terminal a progress line goes to progress, cleared at the
// end. Throws InputError for a file that cannot be read or a run that fails.
std::vector<StaticSnapshot> runStaticSeries(const RunFiles& files, const std::string& thresholdText,
                                            const StaticSeriesOptions& options,
                                            std::ostream& notes);

// The snapshots measured with --every J out of snapshots 0..last.
std::vector<std::uint32_t> measuredSnapshots(std::uint32_t last, std::uint32_t every);

// The community file's members as telvo ids (track.h), from its text.
SnapshotCover staticCover(const StaticResult& run, const std::string& name);

struct Agreement {
    double nmiMax = 0;
    double omega = 0;
};

// NMI max and Omega (measures.h) of two covers of one snapshot, on the node set of the nodes
// with a link (present, ascending) and every member of either cover.
Agreement agreement(const SnapshotCover& a, const SnapshotCover& b,
                    const std::vector<std::uint32_t>& present);
double nmiMaxOf(const SnapshotCover& a, const SnapshotCover& b,
                const std::vector<std::uint32_t>& present);

// Runs work(0), ..., work(count - 1) on up to `threads` threads; work must write only what
// belongs to its index.
void parallelFor(std::size_t count, std::uint32_t threads,
                 const std::function<void(std::size_t)>& work);

// Of several covers of one graph, the one whose mean NMI max against the others is highest
// (the first of equal ones); 0 for one cover.
std::size_t medoidCover(const std::vector<SnapshotCover>& covers,
                        const std::vector<std::uint32_t>& present);

// Throws ConflictError (a usage error) when an output is, under some name, a snapshot file, a
// community file of the run or one of more: that output, the file it leads to, and advice.
void refuseOutputsOverTheRun(const std::vector<std::string>& outputs, const RunFiles& files,
                             const std::vector<std::string>& more, const std::string& advice);

struct RecomputeOptions {
    RunArguments run;
    StaticSeriesOptions series;  // every is 1
};

// Writes <snapshot less .txt>_CID_STATIC_<percent>.txt beside each snapshot file, all of them
// complete or none (output_files.h), never over a file of the run; with orders the cover kept
// is the medoid of the file order's and the shuffles'. Prints one line per snapshot and what
// it wrote.
void recompute(const RecomputeOptions& options, std::ostream& out, std::ostream& err);

}  // namespace telvo::eval
