/*
 * Builds lap charts from made-up timing records and checks the resulting geometry, texts, colours
 * and SVG against numbers worked out by hand. The helpers at the top turn hundredths of a second
 * into entries and entries into records; MakeLapChart turns a record, and perhaps a second one to
 * compare with it, into a chart in plain units with y growing downwards. Hit tests, averages,
 * difference lines and hover texts are then read from that chart, while the SVG is searched as
 * text. Most tests run through a table of cases, with a function for what only one case can show.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <optional>

#include "TestSupport.h"
#include "data/ChartSvg.h"
#include "data/LapChart.h"

namespace vt {
namespace {

using namespace vt::test;

// Takes the time apart into hours, minutes, seconds and hundredths: 6203 gives 0, 1, 2 and 3, that
// is 1'02.03.
LapEntry Lap(unsigned lap, unsigned hundredths)
{
    return Time(EntryKind::LapTime, lap, hundredths / 360000, hundredths / 6000 % 60, hundredths / 100 % 60,
                hundredths % 100);
}

// A split is the time since the start of the run and not that of one lap, so callers pass running
// totals: after laps of 6203 and 5850 the second split is 12053.
LapEntry Split(unsigned lap, unsigned hundredths)
{
    return Time(EntryKind::SplitTime, lap, hundredths / 360000, hundredths / 6000 % 60, hundredths / 100 % 60,
                hundredths % 100);
}

// All records get the same header, which is why the SVG titles below show one date, 15/3/24, for
// both runs of a comparison.
TimingRecord Session(std::vector<LapEntry> entries)
{
    return TimingRecord{Header(0, 0x51, 3, 0x42), LapEntries(entries.begin(), entries.end())};
}

std::size_t Count(const std::string& text, const std::string& what)
{
    std::size_t n = 0;
    for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

// The value of `name` in the first element that `start` begins.
std::string Attribute(const std::string& svg, const std::string& start, const std::string& name)
{
    // `start` may begin in the middle of an element, such as at its class; the attribute is then
    // looked for only from there on.
    const auto at = svg.find(start);
    if (at == std::string::npos)
        return "(no " + start + ")";
    // The blank before the name keeps a search for "width" from stopping at "stroke-width". A
    // match beyond the element's closing bracket belongs to a later element and counts as missing.
    const auto end = svg.find('>', at), value = svg.find(" " + name + "=\"", at);
    if (value == std::string::npos || value > end)
        return "(no " + name + ")";
    // The 3 stands for the blank, the equals sign and the opening quote around the name.
    const auto first = value + name.size() + 3;
    return svg.substr(first, svg.find('"', first) - first);
}

std::string Hex(ChartColour c)
{
    // Seven characters, as in #0a1b2c, and the terminating zero.
    char text[8];
    std::snprintf(text, sizeof text, "#%02x%02x%02x", c.red, c.green, c.blue);
    return text;
}

std::vector<std::string> TickTexts(const ChartScale& scale)
{
    std::vector<std::string> texts;
    for (const ChartTick& t : scale.ticks)
        texts.push_back(t.text);
    return texts;
}

// A point to hit and what LapAt must answer there. Where `bar` is empty no lap may be found, and
// `time` is not looked at.
struct Probe {
    double x, y;
    std::optional<std::size_t> bar;  // nothing: no lap there
    std::string time;
};

// What each case expects of its chart; fastest, slowest and averageY are empty where there are no
// laps to take them from.
struct Case {
    const char* name;
    TimingRecord record;
    double width, height;
    std::size_t bars;
    bool asArea;
    std::uint64_t scaleMax;
    std::vector<std::string> ticks;
    std::optional<std::size_t> fastest, slowest;
    std::optional<double> averageY;
    std::vector<Probe> probes;
    std::function<void(const LapChart&)> more;
};

TEST(LapChart, BarsScaleSplitsAndHitsFollowEachRecordsLaps)
{
    std::vector<LapEntry> many;
    // The numbers wrap after 255, as the expected labels do. 37 and 900 have no common factor, so
    // the times from 6000 to 6899 each come once in any 900 laps, and lap 0 is the first of the
    // fastest.
    for (unsigned i = 0; i < 3000; ++i)
        many.push_back(Lap(i % 256, 6000 + (i * 37) % 900));
    many.push_back(Lap(7, 8000));  // the slowest, last
    double manySum = 0;
    for (const LapEntry& e : many)
        manySum += double(TimeHundredths(e));

    const Case cases[] = {
        {"three laps with splits and a tie for the slowest", Session({Lap(1, 6203), Split(1, 6203), Lap(2, 5850),
                                                                  Split(2, 12053), Entry(0x06), Lap(3, 6203),
                                                                  Split(9, 18256), Time(EntryKind::AverageTime, 0, 0, 0, 1, 0)}),
         100, 200, 3, false, 12000, {"0", "30", "1'00", "1'30", "2'00"}, 1, 0,
         200 - 200 * (18256.0 / 3) / 12000,
         {{50, 10, 1, "0:00'58.50"}, {0, 0, 0, "0:01'02.03"}, {100, 200, 2, "0:01'02.03"}, {-0.1, 10, {}, ""},
          {100.1, 10, {}, ""}, {50, 200.5, {}, ""}, {50, -1, {}, ""}},
         [](const LapChart& c) {
             // Each of the three laps has a slot of 100 / 3, and the bar takes the middle 80
             // percent of it: a tenth of the slot, 10 / 3, stays free on either side. The probe at
             // x = 0 still hits bar 0, since the whole slot counts and not just the bar.
             EXPECT_NEAR(c.bars[0].x, 10.0 / 3, 1e-9);
             EXPECT_NEAR(c.bars[0].width, 80.0 / 3, 1e-9);
             EXPECT_NEAR(c.bars[2].x + c.bars[2].width, 100 - 10.0 / 3, 1e-9);
             EXPECT_NEAR(c.bars[1].height, 200 * 5850.0 / 12000, 1e-9);
             // `entry` is the place in the record, not among the laps: the second lap comes after
             // a lap and a split.
             EXPECT_EQ(c.bars[1].entry, 2u);
             // Splits by their laps' bars; the lap-9 split has none and sits
             // halfway between its neighbour and the right edge.
             EXPECT_EQ(c.splitScale.max, 30000u);  // 3'02.56 -> 5'00
             // Only splits become points. The plain entry and the average among the record's
             // entries must not.
             ASSERT_EQ(c.splits.size(), 3u);
             EXPECT_NEAR(c.splits[0].x, 100.0 / 6, 1e-9);
             EXPECT_NEAR(c.splits[1].x, 50, 1e-9);
             EXPECT_NEAR(c.splits[2].x, 75, 1e-9);
             EXPECT_NEAR(c.splits[1].y, 200 - 200 * 12053.0 / 30000, 1e-9);
             ASSERT_EQ(c.lapLabels.size(), 3u);
             EXPECT_EQ(c.lapLabels[2].text, "3");
             EXPECT_TRUE(c.message.empty());
         }},
        {"no laps: only statistics and loose splits", Session({Split(4, 1000), Split(5, 2000), Time(EntryKind::StopTime, 0, 0, 0, 20, 0)}),
         100, 200, 0, false, 0, {}, std::nullopt, std::nullopt, std::nullopt, {{50, 100, {}, ""}},
         [](const LapChart& c) {
             EXPECT_EQ(c.message, "No laps");
             EXPECT_TRUE(c.lapLabels.empty());
             // With no bar to stand by, the two splits divide the width evenly, at one and two
             // thirds.
             ASSERT_EQ(c.splits.size(), 2u);
             EXPECT_NEAR(c.splits[0].x, 100.0 / 3, 1e-9);
             EXPECT_NEAR(c.splits[1].x, 200.0 / 3, 1e-9);
         }},
        {"one lap fills the scale's 45 of 50 seconds", Session({Lap(1, 4500)}), 100, 200, 1, false, 5000,
         {"0", "10", "20", "30", "40", "50"}, 0, 0, 20, {{99, 1, 0, "0:00'45.00"}},
         [](const LapChart& c) {
             EXPECT_NEAR(c.bars[0].x, 10, 1e-9);
             EXPECT_NEAR(c.bars[0].width, 80, 1e-9);
             // 45 of 50 seconds fill nine tenths of the height of 200, so the bar begins 20 below
             // the top.
             EXPECT_NEAR(c.bars[0].top, 20, 1e-9);
             EXPECT_TRUE(c.splits.empty());
         }},
        {"thousands of laps merge into an area", Session(many), 600, 50, 3001, true, 12000,
         // 12.5 units between ticks would crowd: only the ends remain.
         {"0", "2'00"}, 0, 3000, 50 - 50 * (manySum / 3001) / 12000,
         {{0.1, 25, 0, "0:01'00.00"}, {599.9, 25, 3000, "0:01'20.00"}},
         [](const LapChart& c) {
             // In an area the bars have no gaps: each takes its whole slot.
             EXPECT_NEAR(c.bars[5].width, 600.0 / 3001, 1e-12);
             // Two points for the top of each bar and one at each lower corner make 6004. Index 2
             // * 3001 is therefore the right end of the last bar's top, just before the closing
             // corner.
             ASSERT_EQ(c.area.size(), 2 * 3001u + 2);
             EXPECT_EQ(c.area.front().x, 0);
             EXPECT_EQ(c.area.front().y, 50);
             EXPECT_EQ(c.area.back().x, 600);
             EXPECT_EQ(c.area.back().y, 50);
             EXPECT_NEAR(c.area[2 * 3001].y, c.bars.back().top, 1e-12);
             // Three-digit labels need 28 units, a slot is 0.2: every 200th bar.
             ASSERT_EQ(c.lapLabels.size(), 15u);
             EXPECT_EQ(c.lapLabels[0].bar, 199u);
             EXPECT_EQ(c.lapLabels[0].text, "199");
             EXPECT_EQ(c.lapLabels[1].text, "143");  // 399 % 256
         }},
    };

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const LapChart chart = MakeLapChart(c.record, c.width, c.height);
        // Stops here if the count is wrong, because the checks below index the bars.
        ASSERT_EQ(chart.bars.size(), c.bars);
        EXPECT_EQ(chart.asArea, c.asArea);
        EXPECT_EQ(chart.lapScale.max, c.scaleMax);
        EXPECT_EQ(TickTexts(chart.lapScale), c.ticks);
        EXPECT_EQ(chart.fastest, c.fastest);
        EXPECT_EQ(chart.slowest, c.slowest);
        EXPECT_EQ(chart.averageY.has_value(), c.averageY.has_value());
        if (chart.averageY && c.averageY) {
            EXPECT_NEAR(*chart.averageY, *c.averageY, 1e-9);
        }
        if (!chart.lapScale.ticks.empty()) {
            // The ticks run from the bottom upwards: zero sits at the plot's full height and the
            // scale's maximum at y = 0.
            EXPECT_EQ(chart.lapScale.ticks.front().y, c.height);
            EXPECT_EQ(chart.lapScale.ticks.back().y, 0);
        }

        // Heights follow the times on one scale, bars stay in order within
        // the plot, and lap labels never overlap.
        for (std::size_t i = 0; i < chart.bars.size(); ++i) {
            const ChartBar& b = chart.bars[i];
            EXPECT_NEAR(b.height, c.height * double(b.hundredths) / double(chart.lapScale.max), 1e-9);
            EXPECT_NEAR(b.top + b.height, c.height, 1e-9);
            // Each bar has to begin where the one before it ends or later. The small allowance is
            // for rounding, since bars of an area touch.
            EXPECT_GE(b.x, i ? chart.bars[i - 1].x + chart.bars[i - 1].width - 1e-9 : 0);
            EXPECT_LE(b.x + b.width, c.width + 1e-9);
        }
        // Labels must stay 28 units apart: room for three digits of 7 units each and 7 more
        // between them.
        for (std::size_t i = 1; i < chart.lapLabels.size(); ++i)
            EXPECT_GE(chart.lapLabels[i].x - chart.lapLabels[i - 1].x, 3 * 7.0 + 7.0) << i;

        for (const Probe& p : c.probes) {
            const auto hit = LapAt(chart, p.x, p.y);
            // Compared first, so that neither optional is read below while it is empty.
            ASSERT_EQ(hit.has_value(), p.bar.has_value()) << p.x << "," << p.y;
            if (hit) {
                EXPECT_EQ(hit->bar, *p.bar) << p.x;
                EXPECT_EQ(hit->lapNumber, LapNumber(chart.bars[*p.bar].lap));
                EXPECT_EQ(hit->timeText, p.time);
            }
        }
        if (c.more)
            c.more(chart);
    }
}

TEST(LapChart, ScaleIsTheLeastRoundTimeAboveTheSlowestLap)
{
    // A lap that meets a round value exactly keeps it, 100 giving 100, while 101 goes on to 200. A
    // slowest lap of zero still gets a scale of one second, so that heights are never divided by
    // zero.
    const struct {
        unsigned slowest;
        std::uint64_t max;
        std::vector<std::string> ticks;
    } cases[] = {
        {0, 100, {"0", "0.2", "0.4", "0.6", "0.8", "1"}},
        {100, 100, {"0", "0.2", "0.4", "0.6", "0.8", "1"}},
        {101, 200, {"0", "0.5", "1", "1.5", "2"}},
        {201, 250, {"0", "0.5", "1", "1.5", "2", "2.5"}},
        {4999, 5000, {"0", "10", "20", "30", "40", "50"}},
        {5001, 6000, {"0", "15", "30", "45", "1'00"}},
        {13001, 15000, {"0", "30", "1'00", "1'30", "2'00", "2'30"}},
        {21050, 30000, {"0", "1'00", "2'00", "3'00", "4'00", "5'00"}},
        {300001, 360000, {"0", "15'00", "30'00", "45'00", "1:00'00"}},
        {5000000, 7200000, {"0", "5:00'00", "10:00'00", "15:00'00", "20:00'00"}},
    };
    for (const auto& c : cases) {
        // A plot 1000 high leaves room for all ticks; a low one drops those in between.
        const LapChart chart = MakeLapChart(Session({Lap(1, c.slowest)}), 100, 1000);
        EXPECT_EQ(chart.lapScale.max, c.max) << c.slowest;
        EXPECT_EQ(TickTexts(chart.lapScale), c.ticks) << c.slowest;
    }
    // Leading units that are zero are left out, and so is a last zero of the hundredths: 366010 is
    // 1 hour, 1 minute and 0.10 seconds and reads "1:01'00.1".
    EXPECT_EQ(ScaleText(6203), "1'02.03");
    EXPECT_EQ(ScaleText(366010), "1:01'00.1");
}

TEST(LapChart, TheAverageIsCutToHundredthsAsTheTimersOwn)
{
    // The first case sums to 59192, and a third of it is 19730.67, cut to 19730. In the third case
    // 5 / 3 is 1.67 and must give 1, where rounding would give 2.
    const struct {
        std::vector<LapEntry> laps;
        const char* text;
    } cases[] = {
        {{Lap(1, 19850), Lap(2, 19702), Lap(3, 19640)}, "0:03'17.30"},  // 197.3067 s
        {{Lap(1, 7000), Lap(2, 7100)}, "0:01'10.50"},
        {{Lap(1, 1), Lap(2, 2), Lap(3, 2)}, "0:00'00.01"},
        {{Lap(1, 360000 + 6001)}, "1:01'00.01"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(AverageText(MakeLapChart(Session(c.laps), 100, 100)), c.text);
}

TEST(LapChart, MarksTheFirstFastestAndSlowestLaps)
{
    using enum LapMark;
    std::vector<LapEntry> many;
    // The slowest is first reached at lap 827: 827 * 37 is 30599, which leaves 899 when divided by
    // 900, so the lap takes 6899. The fastest, 6000, is lap 0.
    for (unsigned i = 0; i < 3000; ++i)
        many.push_back(Lap(i % 256, 6000 + (i * 37) % 900));
    const struct {
        const char* name;
        std::vector<LapEntry> entries;
        // The fastest comes before the slowest. The list is empty where there is nothing to tell
        // apart: no lap, one lap, or all laps equal.
        std::vector<std::pair<LapMark, std::size_t>> marks;  // kind and bar
    } cases[] = {
        {"ties for both: the first of each", {Lap(1, 6203), Lap(2, 5850), Lap(3, 6203), Lap(4, 5850), Lap(5, 6100)},
         {{Fastest, 1}, {Slowest, 0}}},
        {"bars counted among other entries", {Split(1, 900), Lap(1, 7000), Entry(0x06), Split(2, 1500), Lap(2, 6999)},
         {{Fastest, 1}, {Slowest, 0}}},
        {"the fastest last", {Lap(1, 6500), Lap(2, 7000), Lap(3, 6000)}, {{Fastest, 2}, {Slowest, 1}}},
        {"one lap", {Lap(1, 4500)}, {}},
        {"laps all equal", {Lap(1, 4500), Lap(2, 4500), Lap(3, 4500)}, {}},
        {"no laps", {Split(1, 1000)}, {}},
        {"an area chart keeps its marks", many, {{Fastest, 0}, {Slowest, 827}}},
    };
    // Sizes of the test's own, so that the positions checked below follow from the options and not
    // from their defaults.
    LapChartOptions options;
    options.markHalfWidth = 6;
    options.markGap = 3;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const LapChart chart = MakeLapChart(Session(c.entries), 300, 200, options);
        ASSERT_EQ(chart.marks.size(), c.marks.size());
        for (std::size_t i = 0; i < c.marks.size(); ++i) {
            const ChartMark& m = chart.marks[i];
            EXPECT_EQ(m.kind, c.marks[i].first);
            ASSERT_EQ(m.bar, c.marks[i].second);
            // Pointing down at the middle of its bar's top, from above.
            const ChartBar& b = chart.bars[m.bar];
            EXPECT_DOUBLE_EQ(m.tip.x, b.x + b.width / 2);
            EXPECT_DOUBLE_EQ(m.tip.y, b.top - 3);
            EXPECT_DOUBLE_EQ(m.left.x, m.tip.x - 6);
            EXPECT_DOUBLE_EQ(m.right.x, m.tip.x + 6);
            // The mark's upper edge lies 10.5 above its tip for a half width of 6, and 13.5 above
            // the bar once the gap of 3 is added.
            EXPECT_DOUBLE_EQ(m.left.y, m.tip.y - 10.5);
            EXPECT_DOUBLE_EQ(m.right.y, m.tip.y - 10.5);
        }
        // Only marked bars take a mark's colour, on either background.
        for (ChartBackground background : {ChartBackground::Light, ChartBackground::Dark}) {
            const ChartPalette& palette = PaletteFor(background);
            // Every bar is looked at, not just the marked ones: in the cases without marks all of
            // them must have the plain colour.
            for (std::size_t i = 0; i < chart.bars.size(); ++i) {
                ChartColour expected = palette.bar;
                for (const auto& [kind, bar] : c.marks)
                    if (bar == i)
                        expected = kind == Fastest ? palette.fastest : palette.slowest;
                ASSERT_EQ(BarColour(chart, i, palette), expected) << "bar " << i;
            }
        }
    }
}

TEST(LapChart, EachBackgroundHasAPaletteOfItsOwn)
{
    const ChartPalette& light = PaletteFor(ChartBackground::Light);
    const ChartPalette& dark = PaletteFor(ChartBackground::Dark);
    // Weighs the channels by how bright they look, green most and blue least, so that colours of
    // different hue can be compared.
    auto luma = [](ChartColour c) { return 0.2126 * c.red + 0.7152 * c.green + 0.0722 * c.blue; };
    // The members are reached through the palette's own list, so a colour added to that list is
    // tested as well.
    for (const ChartPalette::Member& m : ChartPalette::kMembers)
        EXPECT_GT(luma(dark.*m.colour), luma(light.*m.colour)) << m.name << " is brighter on a dark background";
    // The pointer's bar stands further from the background than the others.
    EXPECT_LT(luma(light.hover), luma(light.bar));
    EXPECT_GT(luma(dark.hover), luma(dark.bar));
    for (const ChartPalette* p : {&light, &dark}) {
        EXPECT_NE(p->fastest, p->slowest);
        EXPECT_NE(p->fastest, p->bar);
        EXPECT_NE(p->slowest, p->bar);
        EXPECT_NE(p->hover, p->fastest);
        EXPECT_NE(p->hover, p->slowest);
    }
}

TEST(LapChart, EachDashedLineHasADashOfItsOwnInTheWindowAndTheSvg)
{
    for (ChartLine a : kChartLines) {
        // A line is solid on the screen exactly when its SVG dash is empty; one without the other
        // would make the window and the SVG disagree.
        const ChartLineStyle& first = LineStyle(a);
        EXPECT_EQ(first.screenDash == ScreenDash::Solid, std::string(first.svgDash).empty()) << first.keyText;
        for (ChartLine b : kChartLines) {
            const ChartLineStyle& second = LineStyle(b);
            // Solid lines are left out, since more than one line may be solid.
            if (a == b || first.screenDash == ScreenDash::Solid || second.screenDash == ScreenDash::Solid)
                continue;
            EXPECT_NE(first.screenDash, second.screenDash) << int(a) << " and " << int(b);
            EXPECT_STRNE(first.svgDash, second.svgDash) << int(a) << " and " << int(b);
        }
    }
    // The SVG strokes each line as its style says, and names the average so.
    const TimingRecord record = Session({Lap(1, 6203), Split(1, 6203), Lap(2, 5850), Split(2, 12053)});
    // The record is compared with itself, which is enough to have all four lines drawn.
    const std::string svg = RecordChartSvg(record, 1, 800, 450, &record, 2);
    // The closing quote belongs to the search text: without it the first entry would also match
    // "average compare".
    const struct {
        const char* element;
        ChartLine line;
    } lines[] = {
        {"<line class=\"average\"", ChartLine::Average},
        {"<polyline class=\"splits\"", ChartLine::Splits},
        {"<line class=\"average compare\"", ChartLine::ComparedAverage},
        {"<polyline class=\"splits compare\"", ChartLine::ComparedSplits},
    };
    for (const auto& l : lines) {
        const std::string dash = LineStyle(l.line).svgDash;
        // A solid line must have no stroke-dasharray at all, and Attribute reports that with the
        // text in brackets.
        EXPECT_EQ(Attribute(svg, l.element, "stroke-dasharray"), dash.empty() ? "(no stroke-dasharray)" : dash)
            << l.element;
    }
    // 6203 and 5850 average 6026.5, which is cut to 1'00.26.
    EXPECT_NE(svg.find(">average 0:01'00.26</text>"), std::string::npos);
}

TEST(ChartSvg, DrawsTheGeometryAsEscapedXml)
{
    const TimingRecord three = Session({Lap(1, 6203), Split(1, 6203), Lap(2, 5850), Split(2, 12053), Lap(3, 6500)});
    // The plot is smaller than the page it is drawn on, 400 by 300 in 528 by 376. The title holds
    // each of the characters &, <, > and the quote, to be escaped below.
    const std::string svg = ChartSvg(MakeLapChart(three, 400, 300), "A&B <\"run\">", 528, 376);
    EXPECT_EQ(Count(svg, "class=\"lap\""), 3u);
    EXPECT_EQ(Count(svg, "<polyline class=\"splits\""), 1u);
    EXPECT_EQ(Count(svg, "class=\"average\""), 1u);
    EXPECT_NE(svg.find("class=\"mark fastest\" data-bar=\"1\""), std::string::npos);
    EXPECT_NE(svg.find("class=\"mark slowest\" data-bar=\"2\""), std::string::npos);
    // A page is white: the light background's colours, the bars all alike.
    const ChartPalette& light = PaletteFor(ChartBackground::Light);
    EXPECT_EQ(Attribute(svg, "class=\"mark fastest\"", "fill"), Hex(light.fastest));
    EXPECT_EQ(Attribute(svg, "class=\"mark slowest\"", "fill"), Hex(light.slowest));
    // The three bars share one colour although two of them are marked: on the page only the marks
    // are coloured.
    EXPECT_EQ(Count(svg, "fill=\"" + Hex(light.bar) + "\"><title>Lap "), 3u);
    EXPECT_EQ(Attribute(svg, "<polyline class=\"splits\"", "stroke"), Hex(light.split));
    EXPECT_EQ(Attribute(svg, "<line class=\"average\"", "stroke"), Hex(light.average));
    EXPECT_NE(svg.find("<title>A&amp;B &lt;&quot;run&quot;&gt;</title>"), std::string::npos);
    EXPECT_EQ(svg.find("A&B"), std::string::npos);
    EXPECT_NE(svg.find("<title>Lap 2: 0:00'58.50</title>"), std::string::npos);
    EXPECT_NE(svg.find("width=\"528\" height=\"376\""), std::string::npos);

    // So many laps merge into one polygon, which carries their number as data-laps in place of an
    // element for each lap.
    std::vector<LapEntry> many(5000, Lap(1, 4000));
    const std::string area = ChartSvg(MakeLapChart(Session(many), 400, 300), "many", 528, 376);
    EXPECT_EQ(Count(area, "class=\"lap\""), 0u);
    EXPECT_NE(area.find("<polygon class=\"lap-area\" data-laps=\"5000\""), std::string::npos);
    EXPECT_EQ(Count(area, "class=\"mark"), 0u);  // all laps equal: nothing to tell apart

    // A record without any entry still makes a page, with its title and the message. The run
    // number is padded to three digits, 12 giving "MCH-012".
    const std::string empty = RecordChartSvg(Session({}), 12, 528, 376);
    EXPECT_NE(empty.find(">No laps</text>"), std::string::npos);
    EXPECT_NE(empty.find("<title>MCH-012  15/3/24</title>"), std::string::npos);
    EXPECT_EQ(Count(empty, "class=\"average\""), 0u);
}

// Laps of the given hundredths, numbered from 1, each with a split when
// `splits` says so.
TimingRecord Laps(std::initializer_list<unsigned> times, bool splits = false)
{
    // The splits are running totals: two laps of 6000 give splits of 6000 and 12000.
    std::vector<LapEntry> entries;
    unsigned lap = 0, total = 0;
    for (unsigned t : times) {
        entries.push_back(Lap(++lap, t));
        total += t;
        if (splits)
            entries.push_back(Split(lap, total));
    }
    return Session(entries);
}

// `slots` is the lap count of the longer run and `commonLaps` that of the shorter. `difference` is
// the record's time minus the compared run's over the common laps, so it is negative when the
// record is faster.
struct CompareCase {
    const char* name;
    TimingRecord record, compared;
    std::size_t slots, bars, comparedBars;
    bool asArea;
    std::uint64_t scaleMax;
    std::size_t commonLaps;
    std::int64_t difference;
    std::function<void(const LapChart&)> more;
};

TEST(LapChartCompare, BothRunsShareSlotsAndScales)
{
    std::vector<LapEntry> many, manyOther;
    // The first 2500 laps hold 357 whole rounds of 0 to 6, each adding up to 21, and one lap more
    // with i % 7 = 0. Hence 357 * 21 in the expected difference.
    for (unsigned i = 0; i < 3000; ++i) {
        many.push_back(Lap(i % 256, 6000 + i % 7));
        if (i < 2500)
            manyOther.push_back(Lap(i % 256, 6100));
    }
    const CompareCase cases[] = {
        {"same lap count: pairs side by side, the record's the wider", Laps({6000, 5000, 7000}), Laps({6500, 6500, 6500}),
         3, 3, 3, false, 12000, 3, -1500,
         [](const LapChart& c) {
             // Slots of 100 / 3; the pair takes 0.8 of it, the record 0.6 of that.
             const double slot = 100.0 / 3, pair = slot * 0.8;
             for (std::size_t i = 0; i < 3; ++i) {
                 EXPECT_NEAR(c.bars[i].x, slot * double(i) + (slot - pair) / 2, 1e-9);
                 EXPECT_NEAR(c.bars[i].width, pair * 0.6, 1e-9);
                 EXPECT_NEAR(c.comparedBars[i].x, c.bars[i].x + c.bars[i].width, 1e-9);
                 EXPECT_NEAR(c.comparedBars[i].width, pair * 0.4, 1e-9);
                 EXPECT_NEAR(c.comparedBars[i].height, 200 * 6500.0 / 12000, 1e-9);
             }
             ASSERT_TRUE(c.comparedAverageY.has_value());
             EXPECT_NEAR(*c.comparedAverageY, 200 - 200 * 6500.0 / 12000, 1e-9);
             EXPECT_NEAR(*c.averageY, 200 - 200 * 6000.0 / 12000, 1e-9);
             // Marks are made for the record alone; the compared run's fastest and slowest laps
             // get none.
             EXPECT_EQ(c.marks.size(), 2u) << "the record's fastest and slowest";
             ASSERT_EQ(c.lapLabels.size(), 3u);
             EXPECT_NEAR(c.lapLabels[1].x, 50, 1e-9) << "labels at the slots' centres";
         }},
        {"the compared run is longer and sets the scale", Laps({6000, 5000}), Laps({6000, 6000, 15000, 6000}), 4, 2, 4,
         false, 15000, 2, -1000,
         [](const LapChart& c) {
             ASSERT_EQ(c.lapLabels.size(), 4u);
             EXPECT_EQ(c.lapLabels[3].text, "4");
             // Four slots of 25: the last pair ends a tenth of a slot, 2.5, before the right edge.
             // The shorter record leaves its part of the slot empty and does not stretch over it.
             EXPECT_NEAR(c.comparedBars[3].x + c.comparedBars[3].width, 100 - 25 * 0.1, 1e-9);
             // 80 / 25 is 3.2, so the point is in slot 3. The lap is found and numbered, but its
             // time is empty because the record has no lap there.
             const auto hit = LapAt(c, 80, 100);  // slot 3: the compared run's alone
             ASSERT_TRUE(hit.has_value());
             EXPECT_EQ(hit->bar, 3u);
             EXPECT_EQ(hit->lapNumber, 4u);
             EXPECT_EQ(hit->timeText, "");
         }},
        {"a record without laps shows the compared run alone", Session({Split(1, 3000)}), Laps({6000, 6000}), 2, 0, 2,
         false, 6000, 0, 0,
         [](const LapChart& c) {
             // "No laps" is said only when neither run has any. With no lap in common there is no
             // difference to put into words either.
             EXPECT_TRUE(c.message.empty());
             EXPECT_FALSE(c.averageY.has_value());
             EXPECT_TRUE(c.comparedAverageY.has_value());
             EXPECT_TRUE(c.marks.empty());
             EXPECT_EQ(DifferenceLine(c, "A", "B"), "");
         }},
        // The differences: -100 a lap, plus i % 7 for the ith.
        {"thousands of laps make areas of both runs", Session(many), Session(manyOther), 3000, 3000, 2500, true,
         12000, 2500, -250000 + 357 * 21,
         [](const LapChart& c) {
             // Each run's area has its own number of points. The shorter one comes down to the
             // base line at x = 500, where its 2500 of 3000 slots end, and is not drawn on to the
             // right edge.
             ASSERT_EQ(c.area.size(), 2 * 3000u + 2);
             ASSERT_EQ(c.comparedArea.size(), 2 * 2500u + 2);
             EXPECT_EQ(c.comparedArea.front().x, 0);
             EXPECT_NEAR(c.comparedArea.back().x, 600.0 * 2500 / 3000, 1e-9) << "ends with its last lap";
             EXPECT_EQ(c.comparedArea.back().y, 50);
             EXPECT_NEAR(c.comparedArea[1].y, 50 - 50 * 6100.0 / 12000, 1e-9);
         }},
        {"splits in the compared run only", Laps({6000, 6000}), Laps({6000, 6000}, true), 2, 2, 2, false, 6000, 2, 0,
         [](const LapChart& c) {
             EXPECT_TRUE(c.splits.empty());
             ASSERT_EQ(c.comparedSplits.size(), 2u);
             // The scale of the splits is set by the compared run, as the record has none: its
             // total of 12000 meets a round value and so reaches the top.
             EXPECT_EQ(c.splitScale.max, 12000u);
             EXPECT_NEAR(c.comparedSplits[1].x, c.comparedBars[1].x + c.comparedBars[1].width / 2, 1e-9);
             EXPECT_NEAR(c.comparedSplits[1].y, 0, 1e-9) << "2'00 is the split scale's top";
         }},
        {"splits in both runs share their scale", Laps({6000, 6000}, true), Laps({9000, 9000}, true), 2, 2, 2, false,
         12000, 2, -6000,
         [](const LapChart& c) {
             // The longer total, 18000 of the compared run, sets the scale for both, so the
             // record's 12000 reaches only two fifths of the height.
             EXPECT_EQ(c.splitScale.max, 30000u);  // 3'00 -> 5'00
             ASSERT_EQ(c.splits.size(), 2u);
             EXPECT_NEAR(c.splits[1].y, 200 - 200 * 12000.0 / 30000, 1e-9);
             EXPECT_NEAR(c.comparedSplits[1].y, 200 - 200 * 18000.0 / 30000, 1e-9);
         }},
    };
    for (const CompareCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases with thousands of laps get a wide, low plot and the others 100 by 200; the
        // numbers expected above are worked out for these sizes.
        const bool wide = c.slots > 100;
        const LapChart chart = MakeLapChart(c.record, wide ? 600 : 100, wide ? 50 : 200, {}, &c.compared);
        EXPECT_TRUE(chart.comparing);
        EXPECT_EQ(chart.slots, c.slots);
        ASSERT_EQ(chart.bars.size(), c.bars);
        ASSERT_EQ(chart.comparedBars.size(), c.comparedBars);
        EXPECT_EQ(chart.asArea, c.asArea);
        EXPECT_EQ(chart.lapScale.max, c.scaleMax);
        EXPECT_EQ(chart.commonLaps, c.commonLaps);
        EXPECT_EQ(chart.differenceHundredths, c.difference);
        // Both runs on the one scale, every bar inside the plot.
        for (const std::vector<ChartBar>* bars : {&chart.bars, &chart.comparedBars}) {
            for (const ChartBar& b : *bars) {
                // Divided by the record's scale for both runs: a lap of the same time has the same
                // height in either.
                EXPECT_NEAR(b.height, chart.height * double(b.hundredths) / double(chart.lapScale.max), 1e-9);
                EXPECT_GE(b.x, -1e-9);
                EXPECT_LE(b.x + b.width, chart.width + 1e-9);
            }
        }
        if (c.more)
            c.more(chart);
    }

    // Without a compared run nothing of it is made.
    const LapChart alone = MakeLapChart(Laps({6000, 5000}), 100, 200);
    EXPECT_FALSE(alone.comparing);
    EXPECT_EQ(alone.slots, 2u);
    EXPECT_TRUE(alone.comparedBars.empty());
    EXPECT_FALSE(alone.comparedAverageY.has_value());
}

TEST(LapChartCompare, TheDifferenceIsSignedSecondsNamingTheFasterRun)
{
    // The literals are broken after \x92 because a hex escape would take in the digit that
    // follows. The three bytes are the minus sign U+2212, not a hyphen. -5 tests that the sign is
    // kept when the whole seconds are zero, and 0 that it gets none.
    const struct {
        std::int64_t hundredths;
        const char* text;
    } seconds[] = {
        {-321, "\xE2\x88\x92" "3.21"}, {46, "+0.46"}, {0, "0.00"}, {-5, "\xE2\x88\x92" "0.05"}, {12345, "+123.45"},
        {-360000, "\xE2\x88\x92" "3600.00"},
    };
    for (const auto& s : seconds)
        EXPECT_EQ(SignedSeconds(s.hundredths), s.text) << s.hundredths;

    const struct {
        TimingRecord record, compared;
        const char* line;
    } lines[] = {
        {Laps({7765, 7811}), Laps({7811, 7830}), "Over 2 laps: \xE2\x88\x92" "0.65 (MCH-0003 faster)"},
        {Laps({7811, 7830, 9000}), Laps({7765, 7811}), "Over 2 laps: +0.65 (MCH-0001 faster)"},
        {Laps({7000, 8000}), Laps({8000, 7000}), "Over 2 laps: 0.00 (even)"},
        {Laps({7000}), Laps({7100, 7100}), "Over 1 lap: \xE2\x88\x92" "1.00 (MCH-0003 faster)"},
        {Laps({}), Laps({7100}), ""},
    };
    for (const auto& l : lines) {
        const LapChart chart = MakeLapChart(l.record, 100, 200, {}, &l.compared);
        EXPECT_EQ(DifferenceLine(chart, "MCH-0003", "MCH-0001"), l.line);
    }
}

TEST(LapChartCompare, PointingNamesBothTimesAndTheDifference)
{
    const TimingRecord record = Laps({7765, 7811, 7000}), compared = Laps({7811, 7765});
    const LapChart chart = MakeLapChart(record, 100, 200, {}, &compared);
    using Faster = ChartHover::Faster;
    // Slot 0 is 7765 - 7811 = -46 and slot 1 the reverse. In slot 2 only the record has a lap, so
    // neither run is faster, and slot 3 lies beyond both runs and gives an empty text.
    const struct {
        std::size_t slot;
        const char* text;
        Faster faster;
    } cases[] = {
        {0, "Lap 1: 0:01'17.65 vs 0:01'18.11 (\xE2\x88\x92" "0.46)", Faster::Record},
        {1, "Lap 2: 0:01'18.11 vs 0:01'17.65 (+0.46)", Faster::Compared},
        {2, "Lap 3: 0:01'10.00 vs no lap", Faster::Neither},
        {3, "", Faster::Neither},
    };
    for (const auto& c : cases) {
        const ChartHover hover = HoverAt(chart, c.slot);
        EXPECT_EQ(hover.Text(), c.text) << c.slot;
        EXPECT_EQ(hover.faster, c.faster) << c.slot;
    }
    // With the runs exchanged it is the record that lacks the third lap, so "no lap" has to change
    // sides as well.
    const LapChart reversed = MakeLapChart(compared, 100, 200, {}, &record);
    EXPECT_EQ(HoverAt(reversed, 2).Text(), "Lap 3: no lap vs 0:01'10.00");
    EXPECT_EQ(HoverAt(MakeLapChart(record, 100, 200), 0).Text(), "Lap 1: 0:01'17.65") << "alone, as ever";
}

TEST(ChartSvg, AComparedRunIsASecondSeries)
{
    // The fourth lap of the compared run is drawn but not counted: over three laps 18000 - 19500
    // gives the 15.00 seconds looked for below.
    const TimingRecord record = Laps({6000, 5000, 7000}, true), compared = Laps({6500, 6500, 6500, 6000}, true);
    const std::string svg = RecordChartSvg(record, 3, 800, 450, &compared, 1);
    EXPECT_EQ(Count(svg, "<rect class=\"lap\""), 3u);
    EXPECT_EQ(Count(svg, "<rect class=\"lap compare\""), 4u);
    EXPECT_EQ(Count(svg, "<line class=\"average compare\""), 1u);
    EXPECT_EQ(Count(svg, "<polyline class=\"splits compare\""), 1u);
    EXPECT_EQ(Attribute(svg, "<rect class=\"lap compare\"", "fill"), Hex(PaletteFor(ChartBackground::Light).compared));
    EXPECT_NE(svg.find("<title>MCH-003 15/3/24 vs MCH-001 15/3/24</title>"), std::string::npos);
    EXPECT_NE(svg.find(">Over 3 laps: \xE2\x88\x92" "15.00 (MCH-003 faster)</text>"), std::string::npos);

    // The same record on both sides is enough here: both become areas, and no rectangle of either
    // run may be left.
    std::vector<LapEntry> many(5000, Lap(1, 4000));
    const TimingRecord manyRuns = Session(many);
    const std::string area = RecordChartSvg(manyRuns, 1, 800, 450, &manyRuns, 2);
    EXPECT_EQ(Count(area, "class=\"lap compare\""), 0u);
    EXPECT_NE(area.find("<polygon class=\"lap-area compare\" data-laps=\"5000\""), std::string::npos);
    // The word must not appear anywhere in the SVG of a single run, neither in a class nor in a
    // text.
    EXPECT_EQ(RecordChartSvg(record, 3, 800, 450).find("compare"), std::string::npos) << "alone, as ever";
}

}  // namespace
}  // namespace vt
