// series.svg: one self-contained picture of a tracked run (no script, no external font or
// image): communities and coverage over the snapshots, the events of each snapshot, and the
// largest lineages as bands whose thickness follows the logarithm of their size (with a
// legend of sizes), with births, deaths, merges and splits marked. Everything stays inside
// the canvas: a title too long for it is cut, and every merge or split is drawn between the
// two snapshots of its event.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "common/events.h"

namespace telvo::eval {

// A merge or split between two lineages at a snapshot t: drawn from t - 1 to t.
struct LineageLink {
    std::uint32_t snapshot = 0;
    std::uint32_t other = 0;  // the lineage merged into, or split off from
};

struct LineagePath {
    std::uint32_t id = 0;
    std::uint32_t first = 0;              // first snapshot
    std::vector<std::uint32_t> sizes;     // size at snapshots first, first + 1, ...
    bool born = false;                    // a birth started it
    bool died = false;                    // a death ended it
    std::vector<LineageLink> splitsFrom;  // it split off from other at snapshot
    std::vector<LineageLink> mergesInto;  // it merged into other at snapshot
    std::uint32_t peak() const;
    std::uint32_t last() const { return first + static_cast<std::uint32_t>(sizes.size()) - 1; }
};

// The drift panel (telvo-eval drift): at each measured snapshot the dynamic cover against a
// recompute (the static stage on the snapshot's graph), with the band that the recompute
// against shuffled orders of the same edges gives, and the largest community of each.
struct DriftPanel {
    std::vector<std::uint32_t> snapshots;  // measured, ascending; none: no panel
    std::vector<double> nmiMax;            // per measured snapshot
    std::vector<double> omega;
    // The order band, lowest and highest over the shuffles; empty without shuffles.
    std::vector<double> nmiMaxLow;
    std::vector<double> nmiMaxHigh;
    std::vector<double> omegaLow;
    std::vector<double> omegaHigh;
    std::vector<std::uint64_t> largestDynamic;
    std::vector<std::uint64_t> largestRecompute;
    std::string orders;  // the band's legend: "2 shuffled orders, seed 1"
};

struct SeriesPicture {
    std::string title;
    std::vector<std::uint64_t> communities;                             // per snapshot
    std::vector<double> coverage;                                       // per snapshot, 0..1
    std::vector<std::array<std::uint64_t, tools::EVENT_KINDS>> events;  // per snapshot
    std::vector<LineagePath> lineages;  // every lineage; the largest are drawn
    DriftPanel drift;                   // drawn under the lineages when it has snapshots
};

constexpr std::size_t LINEAGES_SHOWN = 12;

std::string drawSeries(const SeriesPicture& picture, std::size_t shown = LINEAGES_SHOWN);

// The advance of character c of the bold title at font size size, by which a long title is
// cut: DejaVu Sans Bold's for ' ' to '~', a whole size for any other byte.
double boldWidth(char c, double size);

// Lineages from the stable ids of every snapshot and the events between them.
std::vector<LineagePath> lineagePaths(const std::vector<std::vector<std::uint32_t>>& ids,
                                      const std::vector<std::vector<std::uint32_t>>& sizes,
                                      const std::vector<tools::Event>& events);

}  // namespace telvo::eval
