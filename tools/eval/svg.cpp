#include "svg.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <sstream>

namespace telvo::eval {

namespace {

constexpr double WIDTH = 960;
constexpr double LEFT = 80;
constexpr double RIGHT = 80;
constexpr double PANEL = 170;          // height of each chart
constexpr double LANE = 30;            // height of one lineage's lane
constexpr double THINNEST = 1.5;       // band of one member
constexpr double THICKEST = LANE - 6;  // band of the largest lineage drawn
constexpr double SINGLE_WIDTH = 12;    // band of a lineage seen at one snapshot only
constexpr double MARK = 5;             // radius of the birth dot, half the death cross
constexpr double LABEL_SPACING = 24;   // least distance between two snapshot labels
constexpr double TITLE_SIZE = 16;
// The advance of each bold character ' ' to '~' as a share of the font size: DejaVu Sans
// Bold's, which Debian's renderers and browsers fall back on for sans-serif and which is
// wider than the other common faces (Arial, Helvetica, Liberation Sans), so that an
// estimated title never ends before the drawn one, and no title is cut far short of the
// canvas as one flat width for every character cut it. Any other character (and the
// ellipsis) counts a whole size.
constexpr double BOLD_WIDTHS[95] = {
    0.348, 0.456, 0.521, 0.838, 0.696, 1.002, 0.872, 0.306, 0.457, 0.457, 0.523, 0.838,
    0.380, 0.415, 0.380, 0.365, 0.696, 0.696, 0.696, 0.696, 0.696, 0.696, 0.696, 0.696,
    0.696, 0.696, 0.400, 0.400, 0.838, 0.838, 0.838, 0.580, 1.000, 0.774, 0.762, 0.734,
    0.830, 0.683, 0.683, 0.821, 0.837, 0.372, 0.372, 0.775, 0.637, 0.995, 0.837, 0.850,
    0.733, 0.850, 0.770, 0.720, 0.682, 0.812, 0.774, 1.103, 0.771, 0.724, 0.725, 0.457,
    0.365, 0.457, 0.838, 0.500, 0.500, 0.675, 0.716, 0.593, 0.716, 0.678, 0.435, 0.716,
    0.712, 0.343, 0.343, 0.665, 0.343, 1.042, 0.712, 0.687, 0.716, 0.716, 0.493, 0.595,
    0.478, 0.712, 0.652, 0.924, 0.645, 0.652, 0.582, 0.712, 0.365, 0.712, 0.838,
};
constexpr double BOLD_OTHER_WIDTH = 1.0;

const char* const KIND_COLOURS[tools::EVENT_KINDS] = {
    "#2ca02c",  // birth
    "#d62728",  // death
    "#9a9a9a",  // continuation
    "#1f77b4",  // growth
    "#17becf",  // contraction
    "#9467bd",  // merge
    "#ff7f0e",  // split
};
const char* const COMMUNITY_COLOUR = "#1f4e9c";
const char* const COVERAGE_COLOUR = "#b5651d";
const char* const BAND_COLOUR = "#8fb3de";
const char* const OMEGA_COLOUR = "#c0392b";
const char* const NMI_COLOUR = "#1f4e9c";
const char* const DYNAMIC_COLOUR = "#1f4e9c";
const char* const RECOMPUTE_COLOUR = "#2ca02c";

std::string number(double x) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", x);
    return text;
}

// The length of the well-formed UTF-8 character at text[i] (RFC 3629: no overlong form, no
// surrogate, nothing above U+10FFFF), or 0.
std::size_t utf8Length(const std::string& text, std::size_t i) {
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned lead = byte(i);
    const std::size_t n = lead < 0x80                    ? 1
                          : lead >= 0xC2 && lead <= 0xDF ? 2
                          : lead >= 0xE0 && lead <= 0xEF ? 3
                          : lead >= 0xF0 && lead <= 0xF4 ? 4
                                                         : 0;
    if (n == 0 || i + n > text.size()) return 0;
    for (std::size_t k = 1; k < n; ++k) {
        if ((byte(i + k) & 0xC0u) != 0x80u) return 0;
    }
    const unsigned second = n > 1 ? byte(i + 1) : 0x80;
    if ((lead == 0xE0 && second < 0xA0) || (lead == 0xED && second > 0x9F) ||
        (lead == 0xF0 && second < 0x90) || (lead == 0xF4 && second > 0x8F)) {
        return 0;
    }
    return n;
}

// Text for the SVG's XML: the markup characters as entities, and a control character other
// than a tab or a line break, or a byte of broken UTF-8 (a title is any bytes: a --title, a
// file name in Latin-1), as U+FFFD, since either would make the whole file no XML a viewer
// shows.
std::string escaped(const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        const auto byte = static_cast<unsigned char>(c);
        if ((byte < 0x20 && c != '\t' && c != '\n' && c != '\r') || byte == 0x7F) {
            out += "\uFFFD";
            continue;
        }
        if (byte >= 0x80) {
            const std::size_t n = utf8Length(text, i);
            out += n == 0 ? std::string("\uFFFD") : text.substr(i, n);
            if (n > 1) i += n - 1;
            continue;
        }
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            default:
                out += c;
        }
    }
    return out;
}

// The smallest of 1, 2, 5 times a power of ten that is at least x.
double niceCeiling(double x) {
    if (x <= 1) return 1;
    const double power = std::pow(10.0, std::floor(std::log10(x)));
    for (const double step : {1.0, 2.0, 5.0, 10.0}) {
        if (step * power >= x) return step * power;
    }
    return 10 * power;
}

bool startsCharacter(char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }

// The text, cut at a character and ended by an ellipsis when it would be wider than width in
// bold at this size.
std::string fitted(const std::string& text, double width, double size) {
    double used = 0;
    for (const char c : text) used += startsCharacter(c) ? boldWidth(c, size) : 0;
    if (used <= width) return text;
    std::string out;
    used = size * BOLD_OTHER_WIDTH;  // the ellipsis
    for (const char c : text) {
        if (startsCharacter(c)) {
            used += boldWidth(c, size);
            if (used > width) break;
        }
        out += c;
    }
    return out + "\u2026";
}

class Canvas {
public:
    explicit Canvas(std::size_t snapshots) : snapshots_(snapshots) {}

    double x(std::size_t t) const {
        const double span = WIDTH - LEFT - RIGHT;
        return snapshots_ <= 1
                   ? LEFT + span / 2
                   : LEFT + span * static_cast<double>(t) / static_cast<double>(snapshots_ - 1);
    }

    void text(double x, double y, const std::string& s, const char* anchor = "start", int size = 12,
              const char* colour = "#222222", const char* weight = "normal") {
        out_ << "<text x=\"" << number(x) << "\" y=\"" << number(y) << "\" font-size=\"" << size
             << "\" fill=\"" << colour << "\" text-anchor=\"" << anchor << "\" font-weight=\""
             << weight << "\">" << escaped(s) << "</text>\n";
    }
    void line(double x1, double y1, double x2, double y2, const char* colour, double width = 1,
              const char* dash = nullptr) {
        out_ << "<line x1=\"" << number(x1) << "\" y1=\"" << number(y1) << "\" x2=\"" << number(x2)
             << "\" y2=\"" << number(y2) << "\" stroke=\"" << colour << "\" stroke-width=\""
             << width << "\"";
        if (dash != nullptr) out_ << " stroke-dasharray=\"" << dash << "\"";
        out_ << "/>\n";
    }
    void rect(double x, double y, double w, double h, const char* colour) {
        out_ << "<rect x=\"" << number(x) << "\" y=\"" << number(y) << "\" width=\"" << number(w)
             << "\" height=\"" << number(h) << "\" fill=\"" << colour << "\"/>\n";
    }
    void circle(double x, double y, double r, const char* colour) {
        out_ << "<circle cx=\"" << number(x) << "\" cy=\"" << number(y) << "\" r=\"" << number(r)
             << "\" fill=\"" << colour << "\"/>\n";
    }
    void polyline(const std::vector<std::pair<double, double>>& points, const char* colour,
                  double width, const char* dash = nullptr) {
        out_ << "<polyline fill=\"none\" stroke=\"" << colour << "\" stroke-width=\"" << width
             << "\"";
        if (dash != nullptr) out_ << " stroke-dasharray=\"" << dash << "\"";
        out_ << " points=\"";
        for (const auto& [px, py] : points) out_ << number(px) << ',' << number(py) << ' ';
        out_ << "\"/>\n";
    }
    void polygon(const std::vector<std::pair<double, double>>& points, const char* colour) {
        out_ << "<polygon fill=\"" << colour << "\" stroke=\"" << COMMUNITY_COLOUR
             << "\" stroke-width=\"0.6\" points=\"";
        for (const auto& [px, py] : points) out_ << number(px) << ',' << number(py) << ' ';
        out_ << "\"/>\n";
    }
    // A filled area without an outline.
    void area(const std::vector<std::pair<double, double>>& points, const char* colour,
              double opacity) {
        out_ << "<polygon fill=\"" << colour << "\" fill-opacity=\"" << opacity
             << "\" stroke=\"none\" points=\"";
        for (const auto& [px, py] : points) out_ << number(px) << ',' << number(py) << ' ';
        out_ << "\"/>\n";
    }
    // A curve from (x1, y1) to (x2, y2), flat at both ends.
    void connector(double x1, double y1, double x2, double y2, const char* colour) {
        const double mid = (x1 + x2) / 2;
        out_ << "<path d=\"M" << number(x1) << ',' << number(y1) << " C" << number(mid) << ','
             << number(y1) << ' ' << number(mid) << ',' << number(y2) << ' ' << number(x2) << ','
             << number(y2) << "\" fill=\"none\" stroke=\"" << colour
             << "\" stroke-width=\"2.5\" stroke-opacity=\"0.8\"/>\n";
    }
    void cross(double x, double y, const char* colour) {
        line(x - MARK, y - MARK, x + MARK, y + MARK, colour, 2.5);
        line(x - MARK, y + MARK, x + MARK, y - MARK, colour, 2.5);
    }

    // The snapshot axis under a chart whose bottom is at y.
    void snapshotAxis(double y) {
        line(LEFT, y, WIDTH - RIGHT, y, "#444444");
        const double spacing = snapshots_ <= 1 ? WIDTH : x(1) - x(0);
        const auto every = static_cast<std::size_t>(std::ceil(LABEL_SPACING / spacing));
        for (std::size_t t = 0; t < snapshots_; ++t) {
            line(x(t), y, x(t), y + 4, "#444444");
            if (t % every == 0 || t + 1 == snapshots_) {
                text(x(t), y + 16, std::to_string(t), "middle", 11);
            }
        }
    }

    // A vertical value axis from 0 to top at x, with three ticks.
    void valueAxis(double at, double top, double bottom, double maximum, bool percent,
                   const char* colour, const char* anchor) {
        line(at, top, at, bottom, colour);
        for (int i = 0; i <= 4; ++i) {
            const double value = maximum * i / 4;
            const double y = bottom - (bottom - top) * i / 4;
            line(at - 3, y, at + 3, y, colour);
            std::ostringstream label;
            if (percent) {
                label << static_cast<int>(std::lround(100 * value)) << "%";
            } else {
                label << value;
            }
            const double dx = std::string(anchor) == "end" ? -6 : 6;
            text(at + dx, y + 4, label.str(), anchor, 11, colour);
        }
        if (!percent) {
            for (int i = 1; i <= 4; ++i) {
                const double y = bottom - (bottom - top) * i / 4;
                line(LEFT, y, WIDTH - RIGHT, y, "#e4e4e4", 1);
            }
        }
    }

    std::string str() const { return out_.str(); }

private:
    std::size_t snapshots_;
    std::ostringstream out_;
};

// The title of the chart whose plot starts at top.
void chartTitle(Canvas& c, double top, const std::string& title) {
    c.text(LEFT, top - 30, title, "start", 13, "#222222", "bold");
}

// An entry of a chart's legend, under its title from x on: a stretch of the line as the chart
// draws it, and its label.
void legendLine(Canvas& c, double x, double top, const char* colour, double width, const char* dash,
                const std::string& label) {
    c.line(x, top - 16, x + 24, top - 16, colour, width, dash);
    c.text(x + 30, top - 12, label, "start", 11);
}

void drawCommunities(Canvas& c, const SeriesPicture& p, double top) {
    const double bottom = top + PANEL;
    chartTitle(c, top, "Communities and coverage");
    legendLine(c, LEFT, top, COMMUNITY_COLOUR, 2.5, nullptr, "non-empty communities (left axis)");
    legendLine(c, LEFT + 260, top, COVERAGE_COLOUR, 2, "6,3",
               "share of the nodes with a link that are in a community (right axis)");
    double most = 1;
    for (const std::uint64_t n : p.communities) most = std::max(most, static_cast<double>(n));
    most = niceCeiling(most);
    c.valueAxis(LEFT, top, bottom, most, false, COMMUNITY_COLOUR, "end");
    c.valueAxis(WIDTH - RIGHT, top, bottom, 1.0, true, COVERAGE_COLOUR, "start");
    c.snapshotAxis(bottom);
    std::vector<std::pair<double, double>> counts;
    std::vector<std::pair<double, double>> covered;
    for (std::size_t t = 0; t < p.communities.size(); ++t) {
        counts.emplace_back(c.x(t), bottom - PANEL * static_cast<double>(p.communities[t]) / most);
        covered.emplace_back(c.x(t), bottom - PANEL * std::clamp(p.coverage[t], 0.0, 1.0));
    }
    c.polyline(covered, COVERAGE_COLOUR, 2, "6,3");
    c.polyline(counts, COMMUNITY_COLOUR, 2.5);
    for (const auto& [x, y] : counts) c.circle(x, y, 3.5, COMMUNITY_COLOUR);
    for (const auto& [x, y] : covered) c.circle(x, y, 2.5, COVERAGE_COLOUR);
}

void drawEvents(Canvas& c, const SeriesPicture& p, double top) {
    const double bottom = top + PANEL;
    chartTitle(c, top, "Events per snapshot (against the snapshot before)");
    for (std::size_t k = 0; k < tools::EVENT_KINDS; ++k) {
        const double x = LEFT + 100.0 * static_cast<double>(k);
        c.rect(x, top - 22, 12, 12, KIND_COLOURS[k]);
        c.text(x + 17, top - 12, tools::eventName(static_cast<tools::EventKind>(k)), "start", 11);
    }
    double most = 1;
    for (const auto& counts : p.events) {
        double total = 0;
        for (const std::uint64_t n : counts) total += static_cast<double>(n);
        most = std::max(most, total);
    }
    most = niceCeiling(most);
    c.valueAxis(LEFT, top, bottom, most, false, "#444444", "end");
    c.snapshotAxis(bottom);
    const std::size_t snapshots = p.events.size();
    const double bar = snapshots <= 1 ? 30 : std::min(40.0, 0.6 * (c.x(1) - c.x(0)));
    for (std::size_t t = 1; t < snapshots; ++t) {
        double y = bottom;
        for (std::size_t k = 0; k < tools::EVENT_KINDS; ++k) {
            const double h = PANEL * static_cast<double>(p.events[t][k]) / most;
            if (h <= 0) continue;
            c.rect(c.x(t) - bar / 2, y - h, bar, h, KIND_COLOURS[k]);
            y -= h;
        }
    }
}

// The lineages drawn: up to half of the lanes go to the largest lineages that split off or
// merged away, each with its first partner, so that merges and splits show; the largest fill
// the rest. Lanes by first snapshot, then by id, so that the picture reads from the top left.
std::vector<const LineagePath*> chooseLineages(const SeriesPicture& p, std::size_t shown) {
    std::vector<const LineagePath*> ranked;
    std::map<std::uint32_t, const LineagePath*> byId;
    for (const LineagePath& l : p.lineages) {
        ranked.push_back(&l);
        byId[l.id] = &l;
    }
    std::sort(ranked.begin(), ranked.end(), [](const LineagePath* a, const LineagePath* b) {
        if (a->peak() != b->peak()) return a->peak() > b->peak();
        return a->id < b->id;
    });
    std::vector<const LineagePath*> chosen;
    const auto take = [&](std::uint32_t id) {
        const auto it = byId.find(id);
        if (it == byId.end() || chosen.size() >= shown) return;
        if (std::find(chosen.begin(), chosen.end(), it->second) == chosen.end()) {
            chosen.push_back(it->second);
        }
    };
    for (const LineagePath* l : ranked) {
        if (chosen.size() + 2 > shown / 2) break;
        if (l->splitsFrom.empty() && l->mergesInto.empty()) continue;
        take(l->id);
        take(l->splitsFrom.empty() ? l->mergesInto.front().other : l->splitsFrom.front().other);
    }
    for (const LineagePath* l : ranked) take(l->id);
    std::sort(chosen.begin(), chosen.end(), [](const LineagePath* a, const LineagePath* b) {
        if (a->first != b->first) return a->first < b->first;
        return a->id < b->id;
    });
    return chosen;
}

// Band thickness on a log scale: one member THINNEST, the largest lineage drawn THICKEST.
class BandScale {
public:
    explicit BandScale(double largest) : largest_(largest) {}
    double operator()(double size) const {
        if (largest_ <= 1) return THICKEST;
        const double share = std::log(std::max(size, 1.0)) / std::log(largest_);
        return THINNEST + (THICKEST - THINNEST) * std::min(share, 1.0);
    }
    double largest() const { return largest_; }

private:
    double largest_;
};

// Merges and splits, each from the lane of its source at t - 1 to the lane of its target at
// t; a partner not drawn gets a stub half way.
void drawLinks(Canvas& c, const std::vector<const LineagePath*>& chosen,
               const std::map<std::uint32_t, double>& laneOf) {
    for (const LineagePath* l : chosen) {
        const double y = laneOf.at(l->id);
        for (const LineageLink& link : l->splitsFrom) {
            const double x1 = c.x(link.snapshot - 1);
            const double x2 = c.x(link.snapshot);
            const auto from = laneOf.find(link.other);
            if (from != laneOf.end()) {
                c.connector(x1, from->second, x2, y, KIND_COLOURS[6]);
            } else {
                c.connector((x1 + x2) / 2, y - LANE / 2, x2, y, KIND_COLOURS[6]);
            }
        }
        for (const LineageLink& link : l->mergesInto) {
            const double x1 = c.x(link.snapshot - 1);
            const double x2 = c.x(link.snapshot);
            const auto into = laneOf.find(link.other);
            if (into != laneOf.end()) {
                c.connector(x1, y, x2, into->second, KIND_COLOURS[5]);
            } else {
                c.connector(x1, y, (x1 + x2) / 2, y + LANE / 2, KIND_COLOURS[5]);
            }
        }
    }
}

void drawBand(Canvas& c, const LineagePath& l, double y, const BandScale& thickness) {
    c.text(LEFT - 8, y + 4, "#" + std::to_string(l.id), "end", 11);
    double end = c.x(l.last());
    if (l.sizes.size() == 1) {
        // Seen at one snapshot: a short bar, the birth at its left end, the death at its right.
        const double h = thickness(l.sizes[0]);
        const double x = c.x(l.first);
        c.rect(x - SINGLE_WIDTH / 2, y - h / 2, SINGLE_WIDTH, h, BAND_COLOUR);
        if (l.born) c.circle(x - SINGLE_WIDTH / 2 - MARK, y, MARK, KIND_COLOURS[0]);
        end = x + SINGLE_WIDTH / 2;
        if (l.died) {
            c.cross(end + MARK, y, KIND_COLOURS[1]);
            end += 2 * MARK;
        }
    } else {
        std::vector<std::pair<double, double>> outline;
        for (std::size_t i = 0; i < l.sizes.size(); ++i) {
            outline.emplace_back(c.x(l.first + i), y - thickness(l.sizes[i]) / 2);
        }
        for (std::size_t i = l.sizes.size(); i-- > 0;) {
            outline.emplace_back(c.x(l.first + i), y + thickness(l.sizes[i]) / 2);
        }
        c.polygon(outline, BAND_COLOUR);
        if (l.born) c.circle(c.x(l.first), y, MARK, KIND_COLOURS[0]);
        if (l.died) {
            c.cross(end, y, KIND_COLOURS[1]);
            end += MARK;
        }
    }
    c.text(end + 8, y + 4, std::to_string(l.sizes.back()), "start", 10, "#555555");
}

// Two legend lines under the axis: the marks, and the band thickness of some sizes.
void drawLineageLegend(Canvas& c, double y, const BandScale& thickness) {
    c.circle(LEFT + 5, y - 4, MARK, KIND_COLOURS[0]);
    c.text(LEFT + 15, y, "birth", "start", 11);
    c.cross(LEFT + 75, y - 4, KIND_COLOURS[1]);
    c.text(LEFT + 85, y, "death", "start", 11);
    c.line(LEFT + 140, y - 4, LEFT + 165, y - 4, KIND_COLOURS[5], 2.5);
    c.text(LEFT + 170, y, "merges into", "start", 11);
    c.line(LEFT + 260, y - 4, LEFT + 285, y - 4, KIND_COLOURS[6], 2.5);
    c.text(LEFT + 290, y, "splits off from (a stub: a lineage not drawn)", "start", 11);
    const double sizesY = y + 24;
    c.text(LEFT, sizesY, "band thickness, members (log scale):", "start", 11);
    std::vector<double> sizes;
    for (double s = 1; s < thickness.largest(); s *= 10) sizes.push_back(s);
    sizes.push_back(thickness.largest());
    double x = LEFT + 230;
    for (const double size : sizes) {
        const double h = thickness(size);
        c.rect(x, sizesY - 4 - h / 2, 10, h, BAND_COLOUR);
        c.text(x + 14, sizesY, std::to_string(static_cast<std::uint64_t>(size)), "start", 11);
        x += 75;
    }
}

void drawLineages(Canvas& c, const SeriesPicture& p, double top, std::size_t shown) {
    const std::vector<const LineagePath*> chosen = chooseLineages(p, shown);
    c.text(LEFT, top - 14,
           std::to_string(chosen.size()) +
               " lineages: the largest, and the largest that split or merge (band: members)",
           "start", 13, "#222222", "bold");
    double largest = 1;
    for (const LineagePath* l : chosen) largest = std::max(largest, static_cast<double>(l->peak()));
    const BandScale thickness(largest);
    std::map<std::uint32_t, double> laneOf;
    for (std::size_t i = 0; i < chosen.size(); ++i) {
        laneOf[chosen[i]->id] = top + LANE * (static_cast<double>(i) + 0.5);
    }
    const double bottom = top + LANE * static_cast<double>(chosen.size());
    c.snapshotAxis(bottom + 6);
    drawLinks(c, chosen, laneOf);  // first, so that the bands lie on top
    for (const LineagePath* l : chosen) drawBand(c, *l, laneOf[l->id], thickness);
    drawLineageLegend(c, bottom + 40, thickness);
}

// The band between low and high at the measured snapshots, for values from 0 to 1.
void drawBandArea(Canvas& c, const DriftPanel& d, const std::vector<double>& low,
                  const std::vector<double>& high, double bottom, const char* colour) {
    if (low.size() != d.snapshots.size() || high.size() != d.snapshots.size()) return;
    std::vector<std::pair<double, double>> outline;
    for (std::size_t i = 0; i < d.snapshots.size(); ++i) {
        outline.emplace_back(c.x(d.snapshots[i]), bottom - PANEL * std::clamp(high[i], 0.0, 1.0));
    }
    for (std::size_t i = d.snapshots.size(); i-- > 0;) {
        outline.emplace_back(c.x(d.snapshots[i]), bottom - PANEL * std::clamp(low[i], 0.0, 1.0));
    }
    if (outline.size() == 2) {  // one snapshot: a short bar
        const double x = outline[0].first;
        outline = {{x - 4, outline[0].second},
                   {x + 4, outline[0].second},
                   {x + 4, outline[1].second},
                   {x - 4, outline[1].second}};
    }
    c.area(outline, colour, 0.22);
}

void drawValues(Canvas& c, const DriftPanel& d, const std::vector<double>& values, double bottom,
                double most, const char* colour, const char* dash) {
    std::vector<std::pair<double, double>> points;
    for (std::size_t i = 0; i < d.snapshots.size() && i < values.size(); ++i) {
        points.emplace_back(c.x(d.snapshots[i]),
                            bottom - PANEL * std::clamp(values[i] / most, 0.0, 1.0));
    }
    c.polyline(points, colour, 2, dash);
    for (const auto& [x, y] : points) c.circle(x, y, 2.5, colour);
}

void drawAgreement(Canvas& c, const DriftPanel& d, double top) {
    const double bottom = top + PANEL;
    chartTitle(c, top, "Dynamic covers against a recompute (the static stage on the graph)");
    legendLine(c, LEFT, top, OMEGA_COLOUR, 2, nullptr, "Omega");
    legendLine(c, LEFT + 80, top, NMI_COLOUR, 2, "6,3", "NMI max");
    if (!d.omegaLow.empty()) {
        c.area({{LEFT + 175, top - 22},
                {LEFT + 187, top - 22},
                {LEFT + 187, top - 10},
                {LEFT + 175, top - 10}},
               OMEGA_COLOUR, 0.22);
        c.area({{LEFT + 189, top - 22},
                {LEFT + 201, top - 22},
                {LEFT + 201, top - 10},
                {LEFT + 189, top - 10}},
               NMI_COLOUR, 0.22);
        c.text(LEFT + 207, top - 12, "edge order alone: the recompute against " + d.orders, "start",
               11);
    }
    c.valueAxis(LEFT, top, bottom, 1.0, false, "#444444", "end");
    c.snapshotAxis(bottom);
    drawBandArea(c, d, d.nmiMaxLow, d.nmiMaxHigh, bottom, NMI_COLOUR);
    drawBandArea(c, d, d.omegaLow, d.omegaHigh, bottom, OMEGA_COLOUR);
    drawValues(c, d, d.nmiMax, bottom, 1.0, NMI_COLOUR, "6,3");
    drawValues(c, d, d.omega, bottom, 1.0, OMEGA_COLOUR, nullptr);
}

void drawLargest(Canvas& c, const DriftPanel& d, double top) {
    const double bottom = top + PANEL;
    chartTitle(c, top, "Largest community (members)");
    legendLine(c, LEFT, top, DYNAMIC_COLOUR, 2, nullptr, "dynamic");
    legendLine(c, LEFT + 100, top, RECOMPUTE_COLOUR, 2, "6,3", "recompute");
    double most = 1;
    for (const auto* sizes : {&d.largestDynamic, &d.largestRecompute}) {
        for (const std::uint64_t n : *sizes) most = std::max(most, static_cast<double>(n));
    }
    most = niceCeiling(most);
    c.valueAxis(LEFT, top, bottom, most, false, "#444444", "end");
    c.snapshotAxis(bottom);
    const auto asDoubles = [](const std::vector<std::uint64_t>& sizes) {
        return std::vector<double>(sizes.begin(), sizes.end());
    };
    drawValues(c, d, asDoubles(d.largestRecompute), bottom, most, RECOMPUTE_COLOUR, "6,3");
    drawValues(c, d, asDoubles(d.largestDynamic), bottom, most, DYNAMIC_COLOUR, nullptr);
}

}  // namespace

double boldWidth(char c, double size) {
    const auto byte = static_cast<unsigned char>(c);
    return size * (byte >= 0x20 && byte <= 0x7e ? BOLD_WIDTHS[byte - 0x20] : BOLD_OTHER_WIDTH);
}

std::uint32_t LineagePath::peak() const {
    return sizes.empty() ? 0 : *std::max_element(sizes.begin(), sizes.end());
}

std::vector<LineagePath> lineagePaths(const std::vector<std::vector<std::uint32_t>>& ids,
                                      const std::vector<std::vector<std::uint32_t>>& sizes,
                                      const std::vector<tools::Event>& events) {
    std::map<std::uint32_t, LineagePath> paths;
    for (std::uint32_t t = 0; t < ids.size(); ++t) {
        for (std::size_t k = 0; k < ids[t].size(); ++k) {
            LineagePath& l = paths[ids[t][k]];
            if (l.sizes.empty()) {
                l.id = ids[t][k];
                l.first = t;
            }
            l.sizes.push_back(sizes[t][k]);
        }
    }
    for (const tools::Event& e : events) {
        switch (e.kind) {
            case tools::EventKind::Birth:
                paths[e.after[0]].born = true;
                break;
            case tools::EventKind::Death:
                paths[e.before[0]].died = true;
                break;
            case tools::EventKind::Merge:
                for (const std::uint32_t id : e.before) {
                    if (id != e.after[0]) paths[id].mergesInto.push_back({e.snapshot, e.after[0]});
                }
                break;
            case tools::EventKind::Split:
                for (const std::uint32_t id : e.after) {
                    if (id != e.before[0]) {
                        paths[id].splitsFrom.push_back({e.snapshot, e.before[0]});
                    }
                }
                break;
            default:
                break;
        }
    }
    std::vector<LineagePath> out;
    for (auto& [id, l] : paths) out.push_back(std::move(l));
    return out;
}

std::string drawSeries(const SeriesPicture& p, std::size_t shown) {
    const std::size_t snapshots = p.communities.size();
    Canvas c(snapshots);
    const std::size_t lanes = std::min(shown, p.lineages.size());
    const double lineageTop = 90 + 2 * (PANEL + 100);
    double height = lineageTop + LANE * static_cast<double>(lanes) + 95;
    drawCommunities(c, p, 90);
    drawEvents(c, p, 90 + PANEL + 100);
    drawLineages(c, p, lineageTop, shown);
    if (!p.drift.snapshots.empty()) {
        const double driftTop = height + 60;
        drawAgreement(c, p.drift, driftTop);
        drawLargest(c, p.drift, driftTop + PANEL + 100);
        height = driftTop + 2 * PANEL + 100 + 40;
    }
    std::ostringstream svg;
    svg << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << WIDTH << "\" height=\""
        << number(height) << "\" viewBox=\"0 0 " << WIDTH << ' ' << number(height)
        << "\" font-family=\"sans-serif\">\n"
        << "<rect x=\"0\" y=\"0\" width=\"" << WIDTH << "\" height=\"" << number(height)
        << "\" fill=\"#ffffff\"/>\n"
        << "<text x=\"" << LEFT << "\" y=\"30\" font-size=\"" << TITLE_SIZE
        << "\" font-weight=\"bold\" fill=\"#111111\">"
        << escaped(fitted(p.title, WIDTH - LEFT - 10, TITLE_SIZE)) << "</text>\n"
        << c.str() << "</svg>\n";
    return svg.str();
}

}  // namespace telvo::eval
