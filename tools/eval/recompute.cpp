/*
 * Replays a run's snapshots into one graph and, at each measured snapshot, queues static runs of
 * telvo on it: one in file order, then one per shuffled order. The results are matched to their
 * snapshots purely by the order of queueing. Covers are compared by mapping both onto one dense
 * numbering of their nodes, which the measures require. The recompute command refuses outputs that
 * would overwrite its inputs before any run starts, picks one cover per snapshot in parallel, and
 * commits the chosen texts as one set before it prints its table.
 */
#include "recompute.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <mutex>
#include <ostream>
#include <sstream>
#include <thread>

#include "common/capacities.h"
#include "common/cover.h"
#include "common/same_file.h"
#include "gen/rng.h"
#include "measures.h"
#include "output_files.h"
#include "snapshot_edges.h"

namespace telvo::eval {

namespace fs = std::filesystem;

namespace {

// What of a snapshot's graph is beyond telvo's default capacities, as sweep.h's
// beyondDefaultCapacities says it of a base file; empty when the default mode takes it.
std::string beyondDefaults(const SnapshotEdges& graph) {
    using common::DEFAULT_MAX_COMMON;
    using common::DEFAULT_MAX_DEGREE;
    using common::DEFAULT_MAX_ID;
    const std::uint32_t largest = graph.largestNode();
    // This test comes first because the table below is sized by the largest id: passing it bounds
    // that allocation too.
    if (largest > DEFAULT_MAX_ID) {
        return "node id " + std::to_string(largest) + ", above telvo's " +
               std::to_string(DEFAULT_MAX_ID);
    }
    std::vector<std::vector<std::uint32_t>> heavy(std::size_t{largest} + 1);
    std::vector<std::uint32_t> from;
    for (std::uint32_t v = 1; v <= largest; ++v) {
        if (!graph.present(v)) continue;
        std::vector<std::uint32_t> near = graph.neighbours(v);
        if (near.size() > DEFAULT_MAX_DEGREE) {
            return "node " + std::to_string(v) + " has " + std::to_string(near.size()) +
                   " links, more than telvo's " + std::to_string(DEFAULT_MAX_DEGREE) +
                   " neighbour entries";
        }
        // Only nodes of more than DEFAULT_MAX_COMMON entries can end an edge that exceeds.
        if (near.size() > DEFAULT_MAX_COMMON) {
            // Neighbours shared by two nodes cannot outnumber the entries of either, so the lists
            // left empty here cannot hide an edge over the limit.
            heavy[v] = std::move(near);
            from.push_back(v);
        }
    }
    if (const auto crowded = common::crowdedEdge(heavy, from)) {
        return "node " + std::to_string(crowded->a) + " and node " + std::to_string(crowded->b) +
               " share " + std::to_string(crowded->common) + " neighbours, more than the " +
               std::to_string(DEFAULT_MAX_COMMON) + " telvo collects for an edge";
    }
    return "";
}

// "12 of 78 static runs" on a terminal, redrawn as runs end.
class Progress {
public:
    // The terminal test looks at standard error whatever stream is passed, so out should be the
    // stream that writes there.
    explicit Progress(std::ostream& out) : out_(out), shown_(isatty(STDERR_FILENO) == 1) {}
    void show(std::size_t done, std::size_t queued, std::size_t total) {
        if (!shown_) return;
        // The carriage return goes back to the start of the line and the escape sequence erases to
        // its end, so a shorter text leaves nothing of a longer one. Without a newline the flush
        // is what makes it appear.
        out_ << "\rtelvo-eval: " << done << " of " << total << " static runs done (" << queued
             << " started)\033[K" << std::flush;
    }
    void clear() {
        if (shown_) out_ << "\r\033[K" << std::flush;
    }

private:
    std::ostream& out_;
    bool shown_;
};

// The index must come from a nodeIndex call that included this cover. It grows with the id, which
// keeps each community ascending as the measures expect.
Communities denseCover(const SnapshotCover& cover, const std::vector<std::uint32_t>& index) {
    Communities dense;
    dense.reserve(cover.communities.size());
    for (const NodeList& c : cover.communities) {
        Community d;
        d.reserve(c.size());
        for (const std::uint32_t v : c) d.push_back(index[v]);
        dense.push_back(std::move(d));  // ascending, as the ids are
    }
    return dense;
}

// Dense indices 0..n-1 of the node set, in ascending id: index[v] for each node v of it.
std::uint32_t nodeIndex(const SnapshotCover& a, const SnapshotCover& b,
                        const std::vector<std::uint32_t>& present,
                        std::vector<std::uint32_t>& index) {
    // Relies on present being ascending, so that its last element is its largest. With present {2,
    // 5} and a community {5, 9}, the ids 2, 5 and 9 get the indices 0, 1 and 2, and n is 3:
    // members missing from present are counted as well.
    std::uint32_t largest = std::max(largestMember(a.communities), largestMember(b.communities));
    if (!present.empty()) largest = std::max(largest, present.back());
    std::vector<bool> in(std::size_t{largest} + 1, false);
    for (const std::uint32_t v : present) in[v] = true;
    for (const SnapshotCover* cover : {&a, &b}) {
        for (const NodeList& c : cover->communities) {
            for (const std::uint32_t v : c) in[v] = true;
        }
    }
    // Ids outside the node set keep 0, which is also the index of the first node, so index may be
    // read only for nodes of the set.
    index.assign(in.size(), 0);
    std::uint32_t n = 0;
    for (std::size_t v = 0; v < in.size(); ++v) {
        if (in[v]) index[v] = n++;
    }
    return n;
}

// Default stream formatting gives six significant digits: 12.3456789 becomes 12.3457.
std::string textOf(double x) {
    std::ostringstream s;
    s << x;
    return s.str();
}

}  // namespace

// Throws ConflictError when an output is also one of the run's inputs or one of the files in more.
// The advice is appended to the message as it stands, so it must bring its own leading space or
// punctuation.
void refuseOutputsOverTheRun(const std::vector<std::string>& outputs, const RunFiles& files,
                             const std::vector<std::string>& more, const std::string& advice) {
    std::vector<std::string> inputs = files.snapshots;
    inputs.insert(inputs.end(), files.communityFiles.begin(), files.communityFiles.end());
    inputs.insert(inputs.end(), more.begin(), more.end());
    const auto same = common::outputThatIsAnInput(inputs, outputs);
    if (!same) return;
    const std::string& input = inputs[same->input];
    const std::string& output = outputs[same->output];
    // Tells an output that spells the input's path, apart from parts such as "./", from one that
    // reaches the same file under another name. In the second case the message gives both names.
    const bool named = fs::path(output).lexically_normal() == fs::path(input).lexically_normal();
    throw common::ConflictError(
        output + (named ? " is a file of the run" : " leads to " + input + ", a file of the run,") +
        " and would be replaced" + advice);
}

// Snapshot fills the high 32 bits and order the low 32, so no two pairs share a fork key: snapshot
// 3, order 2 gives 12884901890. The seed depends on the three arguments alone, not on which other
// snapshots are measured.
std::uint64_t shuffleSeed(std::uint64_t seed, std::uint32_t snapshot, std::uint32_t order) {
    return gen::Rng(seed).fork((std::uint64_t{snapshot} << 32) | order).next();
}

std::vector<std::uint32_t> measuredSnapshots(std::uint32_t last, std::uint32_t every) {
    std::vector<std::uint32_t> snapshots;
    // An interval of 0 counts as 1, since a zero step would never end the loop. The 64-bit counter
    // cannot wrap when last is near the 32-bit maximum.
    const std::uint64_t step = std::max<std::uint32_t>(1, every);
    for (std::uint64_t t = 0; t <= last; t += step)
        snapshots.push_back(static_cast<std::uint32_t>(t));
    // The last snapshot is measured even when the step misses it: last = 10 with every = 4 gives
    // 0, 4, 8, 10, and with every = 5 gives 0, 5, 10 without a repeat.
    if (snapshots.back() != last) snapshots.push_back(last);
    return snapshots;
}

std::vector<StaticSnapshot> runStaticSeries(const RunFiles& files, const std::string& thresholdText,
                                            const StaticSeriesOptions& options,
                                            std::ostream& notes) {
    const std::uint32_t jobs = options.jobs == 0 ? availableCores() : options.jobs;
    const auto last = static_cast<std::uint32_t>(files.snapshots.size() - 1);
    const std::vector<std::uint32_t> measured = measuredSnapshots(last, options.every);
    const std::size_t total = measured.size() * (std::size_t{options.orders} + 1);
    StaticRuns runs(thresholdText, jobs);
    Progress progress(notes);
    runs.onEnd = [&] { progress.show(runs.done(), runs.queued(), total); };
    std::vector<StaticSnapshot> series;
    SnapshotEdges graph;
    bool grow = options.grow;
    std::size_t next = 0;
    for (std::uint32_t t = 0; t <= last && next < measured.size(); ++t) {
        if (t == 0) {
            graph.readBase(files.snapshots[0]);
        } else {
            // Change files build on the state before them, so they are applied for unmeasured
            // snapshots too; only the runs are skipped.
            graph.applyChanges(files.snapshots[t]);
        }
        if (measured[next] != t) continue;
        ++next;
        // Once set, grow stays set: later snapshots are neither checked nor run in the default
        // mode, even if the graph shrinks again. That keeps the note to a single appearance.
        if (!grow) {
            const std::string beyond = beyondDefaults(graph);
            if (!beyond.empty()) {
                // Removes the progress line first, or the note would be written onto its end.
                progress.clear();
                notes << "telvo-eval: note: the graph of snapshot " << t
                      << " is beyond telvo's default capacities, so the static runs from it on "
                         "use telvo --grow: "
                      << beyond << '\n';
                grow = true;
            }
        }
        StaticSnapshot s;
        s.snapshot = t;
        s.nodes = graph.nodes();
        s.links = graph.links();
        // Collected in ascending id, which nodeIndex depends on.
        for (std::uint32_t v = 1; v <= graph.largestNode(); ++v) {
            if (graph.present(v)) s.present.push_back(v);
        }
        series.push_back(std::move(s));
        const std::string name = "the graph of snapshot " + std::to_string(t);
        // The file-order run is queued before the shuffled ones, so position 0 of a snapshot's
        // runs is the file's order and position r is shuffle r. The table of recompute reads its
        // "kept" column from this.
        runs.add(graph.text(), grow, name);
        for (std::uint32_t r = 1; r <= options.orders; ++r) {
            runs.add(graph.shuffledText(shuffleSeed(options.seed, t, r)), grow,
                     name + " in shuffled order " + std::to_string(r));
        }
        progress.show(runs.done(), runs.queued(), total);
    }
    std::vector<StaticResult> results = runs.finish();
    progress.clear();
    // Hands out the results in blocks of orders + 1, in the order they were queued: with two
    // shuffled orders, the second measured snapshot takes results 3 to 5. Any change to the
    // queueing above must be matched here.
    std::size_t at = 0;
    for (StaticSnapshot& s : series) {
        for (std::uint32_t r = 0; r <= options.orders; ++r)
            s.runs.push_back(std::move(results[at++]));
    }
    return series;
}

SnapshotCover staticCover(const StaticResult& run, const std::string& name) {
    return parseCommunityFile(run.communities, name);
}

Agreement agreement(const SnapshotCover& a, const SnapshotCover& b,
                    const std::vector<std::uint32_t>& present) {
    std::vector<std::uint32_t> index;
    // Both covers go through one index, so equal numbers mean equal nodes. Present nodes that
    // neither cover holds still count in n, which changes the entropies and Omega.
    const std::uint32_t n = nodeIndex(a, b, present, index);
    const Communities x = denseCover(a, index);
    const Communities y = denseCover(b, index);
    return {nmiMax(x, y, n), omegaIndex(x, y, n)};
}

// The NMI half of agreement, for medoidCover, which would otherwise pay for an Omega index on
// every pair of covers.
double nmiMaxOf(const SnapshotCover& a, const SnapshotCover& b,
                const std::vector<std::uint32_t>& present) {
    std::vector<std::uint32_t> index;
    const std::uint32_t n = nodeIndex(a, b, present, index);
    return nmiMax(denseCover(a, index), denseCover(b, index), n);
}

// Calls work for the indices below count, in no fixed order and from several threads at once, so
// work must not write to anything two indices share. A call that throws does not stop the others;
// an exception is rethrown only after all threads have ended.
void parallelFor(std::size_t count, std::uint32_t threads,
                 const std::function<void(std::size_t)>& work) {
    std::atomic<std::size_t> next{0};
    // One slot per index lets the threads record failures without a lock.
    std::vector<std::exception_ptr> failures(count);
    const auto worker = [&] {
        // The atomic increment hands each index to exactly one thread, and a thread that finishes
        // early simply takes the next.
        for (std::size_t i = next++; i < count; i = next++) {
            try {
                work(i);
            } catch (...) {
                failures[i] = std::current_exception();
            }
        }
    };
    std::vector<std::thread> pool;
    const std::size_t extra = std::min<std::size_t>(count, std::max<std::uint32_t>(1, threads)) - 1;
    for (std::size_t k = 0; k < extra; ++k) pool.emplace_back(worker);
    // The calling thread works through the indices as well. Joining before failures is read
    // ensures that every slot has its final value.
    worker();
    for (std::thread& t : pool) t.join();
    // The first failure by index, whatever the threads.
    for (const std::exception_ptr& f : failures) {
        if (f) std::rethrow_exception(f);
    }
}

// Returns the position of the cover with the highest summed NMI max to the others. Each pair is
// measured once and credited to both sides, so four covers take six comparisons; a single cover
// gives 0.
std::size_t medoidCover(const std::vector<SnapshotCover>& covers,
                        const std::vector<std::uint32_t>& present) {
    const std::size_t k = covers.size();
    std::vector<double> sum(k, 0.0);
    for (std::size_t a = 0; a < k; ++a) {
        for (std::size_t b = a + 1; b < k; ++b) {
            const double x = nmiMaxOf(covers[a], covers[b], present);
            sum[a] += x;
            sum[b] += x;
        }
    }
    // NMI max is symmetric, but its two argument orders may round apart: sums this close are
    // equal, and the first of them is kept.
    constexpr double SAME = 1e-9;
    std::size_t best = 0;
    for (std::size_t i = 1; i < k; ++i) {
        // A later cover must win by more than the tolerance: sums of 1.5, 1.5 + 1e-12 and 1.7 keep
        // the first over the second, then move to the third.
        if (sum[i] > sum[best] + SAME) best = i;
    }
    return best;
}

void recompute(const RecomputeOptions& options, std::ostream& out, std::ostream& err) {
    const RunArguments& run = options.run;
    const RunFiles files = runFiles(run.prefix, run.changeFiles, run.threshold);
    std::vector<std::string> outputs;
    for (const std::string& snapshot : files.snapshots) {
        // One name per snapshot of the run, measured or not, so outputs is indexed by snapshot
        // number and not by position in series. With every = 4, series[1] is snapshot 4 and its
        // file is outputs[4].
        outputs.push_back(staticCommunityFileName(snapshot, run.threshold));
    }
    refuseOutputsOverTheRun(outputs, files, {}, "");
    const std::vector<StaticSnapshot> series =
        runStaticSeries(files, run.thresholdText, options.series, err);
    const std::uint32_t orders = options.series.orders;
    // Both vectors get their full size before the threads start, and each call writes only its own
    // element, so no lock is needed.
    std::vector<std::size_t> kept(series.size(), 0);
    std::vector<SnapshotCover> chosen(series.size());
    const std::uint32_t threads = options.series.jobs == 0 ? availableCores() : options.series.jobs;
    parallelFor(series.size(), threads, [&](std::size_t i) {
        std::vector<SnapshotCover> covers;
        for (const StaticResult& r : series[i].runs) {
            covers.push_back(staticCover(r, outputs[series[i].snapshot]));
        }
        // Without shuffled orders there is one cover and nothing to compare. Otherwise kept[i] is
        // 0 for the file's order or the number of the shuffle.
        kept[i] = orders == 0 ? 0 : medoidCover(covers, series[i].present);
        chosen[i] = std::move(covers[kept[i]]);
    });

    common::OutputSet set = outputFiles();
    double seconds = 0;
    std::ostringstream table;
    table << "snapshot\tnodes\tedges\tcommunities\tlargest" << (orders > 0 ? "\tkept" : "")
          << "\tfile\n";
    for (std::size_t i = 0; i < series.size(); ++i) {
        const StaticSnapshot& s = series[i];
        // Adds up all runs, including those not kept, so with parallel jobs the total can exceed
        // the time that passed.
        for (const StaticResult& r : s.runs) seconds += r.seconds;
        std::uint64_t largest = 0;
        for (const NodeList& c : chosen[i].communities) {
            largest = std::max<std::uint64_t>(largest, c.size());
        }
        table << s.snapshot << '\t' << s.nodes << '\t' << s.links << '\t'
              << chosen[i].communities.size() << '\t' << largest;
        if (orders > 0) {
            table << '\t' << (kept[i] == 0 ? "file order" : "shuffle " + std::to_string(kept[i]));
        }
        table << '\t' << outputs[s.snapshot] << '\n';
        // Writes the kept run's own text, not one rebuilt from the parsed cover.
        set.add(outputs[s.snapshot], s.runs[kept[i]].communities);
    }
    // Comes after the loop has added every file and before anything is printed, so the table does
    // not announce files that are still uncommitted.
    set.commit();
    out << table.str() << "static runs = " << series.size() * (std::size_t{orders} + 1) << '\n';
    if (orders > 0) {
        out << "orders = " << orders << " shuffled beside the file's, the medoid by NMI max kept\n"
            << "seed = " << options.series.seed << '\n';
    }
    out << "static runs time = " << textOf(seconds) << " s\n";
    out << "next: telvo-eval track " << run.prefix << ' ' << run.changeFiles << ' '
        << run.thresholdText << " --covers static\n";
}

}  // namespace telvo::eval
