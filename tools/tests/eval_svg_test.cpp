// series.svg's geometry: every element inside the canvas, merges and splits drawn between the
// two snapshots of their event, event bars on their ticks, one-snapshot lineages with their
// marks apart, bands on a log scale, long titles cut. The rendered picture is checked too
// (render_test.py); these cases read the drawing's own coordinates.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "svg.h"
#include "track.h"

namespace telvo::eval {
namespace {

struct Element {
    std::string tag;
    std::map<std::string, std::string> attributes;
    std::string text;  // of a <text> element
    double number(const std::string& name) const { return std::stod(attributes.at(name)); }
};

bool isWordChar(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// name="value" pairs, in order.
std::map<std::string, std::string> attributesOf(const std::string& text) {
    std::map<std::string, std::string> out;
    std::size_t at = 0;
    for (std::size_t eq = text.find("=\"", at); eq != std::string::npos;
         eq = text.find("=\"", at)) {
        std::size_t start = eq;
        while (start > at && (isWordChar(text[start - 1]) || text[start - 1] == '-')) --start;
        const std::size_t end = text.find('"', eq + 2);
        if (end == std::string::npos) break;
        if (start < eq) out[text.substr(start, eq - start)] = text.substr(eq + 2, end - eq - 2);
        at = end + 1;
    }
    return out;
}

// Every opening or empty element, with the text before its closing tag where one follows at
// once (a hand-written reader: the library's regular expressions draw a false warning from
// g++ 12 under the sanitizers).
std::vector<Element> elementsOf(const std::string& svg) {
    std::vector<Element> out;
    for (std::size_t lt = svg.find('<'); lt != std::string::npos; lt = svg.find('<', lt)) {
        std::size_t name = lt + 1;
        while (name < svg.size() && isWordChar(svg[name])) ++name;
        const std::size_t gt = svg.find('>', name);
        if (name == lt + 1 || gt == std::string::npos) {
            ++lt;
            continue;
        }
        Element e;
        e.tag = svg.substr(lt + 1, name - lt - 1);
        std::string attrs = svg.substr(name, gt - name);
        if (!attrs.empty() && attrs.back() == '/') attrs.pop_back();
        e.attributes = attributesOf(attrs);
        lt = gt + 1;
        const std::size_t next = svg.find('<', lt);
        if (next != std::string::npos && next + 1 < svg.size() && svg[next + 1] == '/') {
            std::size_t close = next + 2;
            while (close < svg.size() && isWordChar(svg[close])) ++close;
            if (close > next + 2 && close < svg.size() && svg[close] == '>') {
                e.text = svg.substr(lt, next - lt);
                lt = close + 1;
            }
        }
        out.push_back(e);
    }
    return out;
}

std::vector<double> numbersIn(const std::string& text) {
    std::vector<double> out;
    for (std::size_t i = 0; i < text.size();) {
        const bool minus = text[i] == '-' && i + 1 < text.size() && isDigit(text[i + 1]);
        if (!minus && !isDigit(text[i])) {
            ++i;
            continue;
        }
        std::size_t end = minus ? i + 1 : i;
        while (end < text.size() && isDigit(text[end])) ++end;
        if (end + 1 < text.size() && text[end] == '.' && isDigit(text[end + 1])) {
            end += 1;
            while (end < text.size() && isDigit(text[end])) ++end;
        }
        out.push_back(std::stod(text.substr(i, end - i)));
        i = end;
    }
    return out;
}

struct Box {
    double left, top, right, bottom;
};

// The extent of an element; a text's width estimated generously: one font size for m and w
// and for every character beyond ASCII, 0.7 of it for the others; in bold, the advances the
// title is cut by (ALongTitleIsCutWithAnEllipsis checks them against the face's own, and
// the render test the drawn pixels).
Box extentOf(const Element& e) {
    if (e.tag == "text") {
        const double size = e.number("font-size");
        const bool bold =
            e.attributes.count("font-weight") && e.attributes.at("font-weight") == "bold";
        double width = 0;
        for (const char c : e.text) {
            const auto byte = static_cast<unsigned char>(c);
            if ((byte & 0xC0) == 0x80) continue;
            const bool wide = c == 'm' || c == 'w' || c == 'M' || c == 'W' || byte >= 0x80;
            if (bold && byte >= 0x20 && byte <= 0x7e) {
                width += boldWidth(c, size);
            } else {
                width += size * (wide ? 1.0 : 0.7);
            }
        }
        const double x = e.number("x");
        const std::string anchor =
            e.attributes.count("text-anchor") ? e.attributes.at("text-anchor") : "start";
        const double left = anchor == "end" ? x - width : anchor == "middle" ? x - width / 2 : x;
        return {left, e.number("y") - size, left + width, e.number("y") + size * 0.3};
    }
    if (e.tag == "rect") {
        return {e.number("x"), e.number("y"), e.number("x") + e.number("width"),
                e.number("y") + e.number("height")};
    }
    if (e.tag == "circle") {
        const double r = e.number("r");
        return {e.number("cx") - r, e.number("cy") - r, e.number("cx") + r, e.number("cy") + r};
    }
    if (e.tag == "line") {
        return {std::min(e.number("x1"), e.number("x2")), std::min(e.number("y1"), e.number("y2")),
                std::max(e.number("x1"), e.number("x2")), std::max(e.number("y1"), e.number("y2"))};
    }
    const std::vector<double> xy =
        numbersIn(e.attributes.count("points") ? e.attributes.at("points") : e.attributes.at("d"));
    Box b{1e9, 1e9, -1e9, -1e9};
    for (std::size_t i = 0; i + 1 < xy.size(); i += 2) {
        b = {std::min(b.left, xy[i]), std::min(b.top, xy[i + 1]), std::max(b.right, xy[i]),
             std::max(b.bottom, xy[i + 1])};
    }
    return b;
}

void expectInsideTheCanvas(const std::string& svg) {
    const std::vector<Element> elements = elementsOf(svg);
    const Element& root = elements.front();
    ASSERT_EQ(root.tag, "svg");
    const double width = root.number("width");
    const double height = root.number("height");
    for (std::size_t i = 1; i < elements.size(); ++i) {
        const Element& e = elements[i];
        const Box b = extentOf(e);
        EXPECT_TRUE(b.left >= 0 && b.top >= 0 && b.right <= width && b.bottom <= height)
            << "<" << e.tag << "> '" << e.text << "' at " << b.left << "," << b.top << " to "
            << b.right << "," << b.bottom << " on " << width << " x " << height;
    }
}

NodeList range(std::uint32_t from, std::uint32_t to) {
    NodeList list;
    for (std::uint32_t v = from; v <= to; ++v) list.push_back(v);
    return list;
}

// Four snapshots: a lineage of 6,000 members throughout; 2 (10 members) and 3 (10) merge at
// snapshot 2 into 2, while 3 carries on in another community to the last snapshot (its last
// snapshot is not the merge's); 4 lives at snapshot 1 only (born and dead there).
SeriesPicture hostilePicture(const std::string& title) {
    const NodeList big = range(1, 6000);
    const NodeList two = range(7001, 7010);
    const NodeList three = range(8001, 8010);
    NodeList merged = two;
    for (std::uint32_t v = 8001; v <= 8008; ++v) merged.push_back(v);
    NodeList rest = range(8005, 8010);
    for (std::uint32_t v = 8020; v <= 8023; ++v) rest.push_back(v);
    const std::vector<std::vector<NodeList>> snapshots = {{big, two, three},
                                                          {big, two, three, range(9001, 9005)},
                                                          {big, merged, rest},
                                                          {big, merged, rest}};
    std::vector<SnapshotCover> covers;
    std::vector<std::vector<std::uint32_t>> sizes;
    SeriesPicture p;
    p.title = title;
    for (const auto& communities : snapshots) {
        SnapshotCover c;
        c.communities = communities;
        covers.push_back(c);
        sizes.emplace_back();
        for (const NodeList& m : communities)
            sizes.back().push_back(static_cast<std::uint32_t>(m.size()));
        p.communities.push_back(communities.size());
        p.coverage.push_back(1);
    }
    const Tracked tracked = trackSeries(covers, 0.3, 0.1);
    p.events.assign(snapshots.size(), {});
    for (const tools::Event& e : tracked.events)
        ++p.events[e.snapshot][static_cast<std::size_t>(e.kind)];
    p.lineages = lineagePaths(tracked.ids, sizes, tracked.events);
    return p;
}

constexpr double LEFT = 80;
constexpr double SPAN = 800;  // from the first snapshot's x to the last's

double xOf(std::size_t t, std::size_t snapshots) {
    return LEFT + SPAN * static_cast<double>(t) / static_cast<double>(snapshots - 1);
}

TEST(SeriesPicture, MergesAndSplitsAreDrawnBetweenTheSnapshotsOfTheirEvent) {
    const SeriesPicture p = hostilePicture("t");
    const LineagePath& three = p.lineages[2];
    ASSERT_EQ(three.id, 3u);
    ASSERT_EQ(three.mergesInto.size(), 1u);
    EXPECT_EQ(three.mergesInto[0].snapshot, 2u);
    EXPECT_EQ(three.mergesInto[0].other, 2u);
    EXPECT_EQ(three.last(), 3u);  // it carries on after the merge
    std::vector<double> starts;
    std::vector<double> ends;
    for (const Element& e : elementsOf(drawSeries(p))) {
        if (e.tag != "path") continue;
        const std::vector<double> xy = numbersIn(e.attributes.at("d"));
        starts.push_back(xy.front());
        ends.push_back(xy[xy.size() - 2]);
    }
    // The merge 3 -> 2 and the split 3 -> 2, 3 at snapshot 2: both from snapshot 1 to 2.
    ASSERT_EQ(starts.size(), 2u);
    for (std::size_t i = 0; i < starts.size(); ++i) {
        EXPECT_NEAR(starts[i], xOf(1, 4), 0.1);
        EXPECT_NEAR(ends[i], xOf(2, 4), 0.1);
    }
}

TEST(SeriesPicture, EveryElementLiesInsideTheCanvasWhateverTheTitle) {
    expectInsideTheCanvas(drawSeries(hostilePicture("telvo " + std::string(300, 'w') + " 3 0.7")));
    expectInsideTheCanvas(drawSeries(hostilePicture("short")));
}

// drift's panel under the hostile picture: snapshots 0, 2 and 3 measured, an Omega below 0, a
// largest community of 6,000 members, a 20-digit seed in the legend.
TEST(SeriesPicture, TheDriftPanelLiesInsideTheCanvasAndPlotsEachMeasuredSnapshot) {
    SeriesPicture p = hostilePicture("t");
    const std::string without = drawSeries(p);
    EXPECT_EQ(without.find("Dynamic covers against a recompute"), std::string::npos);
    p.drift.snapshots = {0, 2, 3};
    p.drift.omega = {1, -0.1, 0.4};
    p.drift.nmiMax = {1, 0.33, 0.9};
    p.drift.omegaLow = {0.9, 0.8, 0.85};
    p.drift.omegaHigh = {0.95, 0.9, 0.86};
    p.drift.nmiMaxLow = {0.97, 0.96, 0.95};
    p.drift.nmiMaxHigh = {0.99, 0.98, 0.97};
    p.drift.largestDynamic = {6000, 10, 5900};
    p.drift.largestRecompute = {6000, 10, 1200};
    p.drift.orders = "3 shuffled orders, seed 18446744073709551615";
    const std::string svg = drawSeries(p);
    expectInsideTheCanvas(svg);
    // The lines of the agreement chart (Omega solid, NMI max dashed) and of the largest
    // communities: a point at each measured snapshot's tick.
    std::size_t lines = 0;
    for (const Element& e : elementsOf(svg)) {
        if (e.tag != "polyline" || e.attributes.at("stroke-width") != "2") continue;
        const std::vector<double> xy = numbersIn(e.attributes.at("points"));
        if (xy.size() != 6) continue;
        ++lines;
        EXPECT_NEAR(xy[0], xOf(0, 4), 0.1);
        EXPECT_NEAR(xy[2], xOf(2, 4), 0.1);
        EXPECT_NEAR(xy[4], xOf(3, 4), 0.1);
    }
    EXPECT_EQ(lines, 4u);
    EXPECT_NE(svg.find("the recompute against 3 shuffled orders, seed 18446744073709551615"),
              std::string::npos);
    // The panel only adds: what stood before it is drawn as without it.
    const std::string head = without.substr(without.find("<text"));
    EXPECT_NE(svg.find(head.substr(0, head.rfind("</svg>"))), std::string::npos);
}

TEST(SeriesPicture, ALongTitleIsCutWithAnEllipsis) {
    for (const Element& e : elementsOf(drawSeries(hostilePicture(std::string(300, 'w'))))) {
        if (e.tag != "text" || e.attributes.at("y") != "30") continue;
        EXPECT_EQ(e.text.substr(e.text.size() - 3), "\u2026");
        EXPECT_LT(e.text.size(), 100u);
        // Of the 870 pixels the title has at size 16, the ellipsis takes 16 and each bold w
        // 1892/2048 of 16 (14.78): 57 of them.
        EXPECT_EQ(e.text, std::string(57, 'w') + "\u2026");
    }
}

// The title is measured by DejaVu Sans Bold's advances, the face rsvg-convert draws it in on
// Debian: at 2048 pixels, the face's units to the em, they are those of the font file (its
// hmtx table) to within their rounding; any other byte counts a whole size.
TEST(SeriesPicture, TheTitleIsMeasuredByTheBoldFacesAdvances) {
    const struct {
        char c;
        double units;
    } advances[] = {{' ', 713}, {'"', 1067}, {'.', 778},  {'0', 1425}, {'W', 2259},
                    {'i', 702}, {'m', 2134}, {'w', 1892}, {'x', 1321}, {'~', 1716}};
    for (const auto& a : advances) EXPECT_NEAR(boldWidth(a.c, 2048), a.units, 1.5) << a.c;
    EXPECT_EQ(boldWidth('\xc3', 2048), 2048);
    EXPECT_EQ(boldWidth('\t', 2048), 2048);
}

// A title with a control character or a byte of broken UTF-8 (--title, or telvo's command
// line with a file name in Latin-1) made series.svg no well-formed XML, which no viewer
// shows, at exit 0. Such a character is drawn as U+FFFD; the rest stands as it was.
TEST(SeriesPicture, ATitleOfAnyBytesIsWellFormedText) {
    const struct {
        std::string title;
        std::string drawn;
    } cases[] = {
        {"a\x01"
         "b\x1b[31mc",
         "a\uFFFDb\uFFFD[31mc"},
        {"caf\xe9 \x80 \xc3", "caf\uFFFD \uFFFD \uFFFD"},
        {"\xf0\x9f\x98\x80 \xc3\xa9 tab\tline\n", "\xf0\x9f\x98\x80 \xc3\xa9 tab\tline\n"},
        {"\xed\xa0\x80 \xc0\xaf", "\uFFFD\uFFFD\uFFFD \uFFFD\uFFFD"},
    };
    for (const auto& c : cases) {
        const std::string svg = drawSeries(hostilePicture(c.title));
        const std::size_t at = svg.find("fill=\"#111111\">");
        ASSERT_NE(at, std::string::npos);
        const std::size_t from = svg.find('>', at) + 1;
        EXPECT_EQ(svg.substr(from, c.drawn.size()), c.drawn) << c.title;
        for (const char ch : svg) {
            const auto byte = static_cast<unsigned char>(ch);
            EXPECT_FALSE(byte < 0x20 && ch != '\n' && ch != '\t' && ch != '\r') << c.title;
            if (byte < 0x20 && ch != '\n' && ch != '\t' && ch != '\r') break;
        }
    }
}

// The Python package's title of a run over files was cut at "5313 eve" with a fifth of the
// canvas free, when every character was counted as wide as a bold 'x' and more; measured by
// the face's own widths it fits, and a longer one is still cut before the canvas ends (the
// render test checks the drawn pixels).
TEST(SeriesPicture, ATitleThatFitsTheCanvasIsNotCut) {
    // 645 pixels in the face's advances, of the 870 the title has; 876 by the flat width.
    const std::string title =
        "s0.txt to s2.txt (3 snapshots), threshold 0.7: 412 lineages, 5313 events";
    bool seen = false;
    for (const Element& e : elementsOf(drawSeries(hostilePicture(title)))) {
        if (e.tag != "text" || e.attributes.at("y") != "30") continue;
        EXPECT_EQ(e.text, title);
        seen = true;
    }
    EXPECT_TRUE(seen);
}

TEST(SeriesPicture, EventBarsStandOnTheirTicks) {
    const SeriesPicture p = hostilePicture("t");
    std::vector<double> centres;
    for (const Element& e : elementsOf(drawSeries(p))) {
        // Bars: the rectangles of the events chart, below its legend.
        if (e.tag != "rect" || e.number("y") < 360 || e.number("y") >= 90 + 2 * 270) continue;
        centres.push_back(e.number("x") + e.number("width") / 2);
    }
    ASSERT_FALSE(centres.empty());
    for (const double c : centres) {
        bool onATick = false;
        for (std::size_t t = 1; t < 4; ++t) onATick = onATick || std::abs(c - xOf(t, 4)) < 0.11;
        EXPECT_TRUE(onATick) << c;
    }
}

TEST(SeriesPicture, ALineageOfOneSnapshotHasItsBirthAndDeathApart) {
    // The lanes of the four lineages lie between y = 630 and 750; the legend below them.
    double dot = -1;
    std::vector<double> cross;
    for (const Element& e : elementsOf(drawSeries(hostilePicture("t")))) {
        if (e.tag == "circle" && e.attributes.at("fill") == "#2ca02c" && e.number("cy") > 630 &&
            e.number("cy") < 750) {
            dot = e.number("cx");
        }
        if (e.tag == "line" && e.attributes.at("stroke") == "#d62728" && e.number("y1") < 750) {
            cross.push_back(std::min(e.number("x1"), e.number("x2")));
        }
    }
    ASSERT_EQ(cross.size(), 2u);  // the death of lineage 4: one cross of two strokes
    EXPECT_LT(dot + 5, cross[0]) << "the dot ends before the cross begins";
    EXPECT_LT(dot, xOf(1, 4));
    EXPECT_GT(cross[0], xOf(1, 4));
}

TEST(SeriesPicture, BandsFollowTheLogarithmOfTheSize) {
    // Thickness from the band polygons: 6,000 members (the largest) 24, 10 members
    // 1.5 + 22.5 * log 10 / log 6000 = 7.45, 18 members 9.26.
    std::vector<double> thickness;
    for (const Element& e : elementsOf(drawSeries(hostilePicture("t")))) {
        if (e.tag != "polygon") continue;
        const std::vector<double> xy = numbersIn(e.attributes.at("points"));
        thickness.push_back(xy.back() - xy[1]);  // bottom at the first snapshot minus top there
    }
    ASSERT_EQ(thickness.size(), 3u);
    EXPECT_NEAR(thickness[0], 24, 0.11);
    EXPECT_NEAR(thickness[1], 1.5 + 22.5 * std::log(10) / std::log(6000), 0.11);
    EXPECT_NEAR(thickness[2], 1.5 + 22.5 * std::log(10) / std::log(6000), 0.11);
}

}  // namespace
}  // namespace telvo::eval
