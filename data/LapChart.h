// The geometry of one record's lap-time chart, free of any window, and its
// colours: the window and the SVG writer draw the same shapes from it.
//
// Coordinates are those of a plot area of width x height, y growing down;
// axis texts belong outside it. Times are whole hundredths of a second, so
// that scales and marks are exact.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "data/TimingRecord.h"

namespace vt {

struct LapChartOptions {
    double barFill = 0.8;          // share of a bar's slot the bar covers
    double minBarWidth = 2.0;      // narrower bars merge into an area
    double labelCharWidth = 7.0;   // of a digit in the lap labels
    double labelGap = 7.0;         // least room between two lap labels
    double minTickSpacing = 14.0;  // less height between ticks keeps only 0 and the maximum
    double markHalfWidth = 4.0;    // half a mark's base; the mark is 1.75 times as high
    double markGap = 2.0;          // between a mark's tip and its bar
};

struct ChartBar {
    double x = 0, width = 0, top = 0, height = 0;
    std::size_t entry = 0;  // index in the record's entries
    LapEntry lap;           // the LapTime entry
    std::uint64_t hundredths = 0;
};

struct ChartTick {
    std::uint64_t hundredths = 0;
    double y = 0;
    std::string text;  // "2.5", "45", "4'10", "1:02'30"
};

struct ChartLabel {
    std::size_t bar = 0;
    double x = 0;  // centre of the text
    std::string text;
};

// A split: the cumulative time the SplitTime entry holds.
struct ChartPoint {
    double x = 0, y = 0;
    std::size_t entry = 0;
    std::uint64_t hundredths = 0;
};

struct ChartVertex {
    double x = 0, y = 0;
};

enum class LapMark { Fastest, Slowest };

// "fastest" or "slowest", as the marks are named to the user.
const char* MarkName(LapMark mark);

// A small triangle pointing down at its bar, above the bar's top.
struct ChartMark {
    LapMark kind = LapMark::Fastest;
    std::size_t bar = 0;
    ChartVertex tip, left, right;  // left and right: the base's ends
};

// A scale from 0 to a round time that reads well: 1, 2, 2.5, 5, 10, 20, 25
// or 50 seconds or minutes, or those times 10^n hours; at least 1 second.
struct ChartScale {
    std::uint64_t max = 0;  // hundredths; 0 when nothing is on it
    std::vector<ChartTick> ticks;
};

struct LapChart {
    double width = 0, height = 0;

    // One per LapTime entry, in order. In an area chart bars fill their
    // whole slot and are drawn as `area` instead, but still serve hovering.
    std::vector<ChartBar> bars;
    bool asArea = false;
    std::vector<ChartVertex> area;  // outline of the bars' tops, from (0, height) to (width, height)
    ChartScale lapScale;            // left axis
    std::vector<ChartLabel> lapLabels;

    std::optional<double> averageY;  // the mean of the bars' times
    double averageHundredths = 0;
    std::optional<std::size_t> fastest, slowest;  // bar indexes, the first of equal ones
    // The fastest's mark, then the slowest's; none for one lap or laps all
    // equal, which have nothing to tell apart.
    std::vector<ChartMark> marks;

    // SplitTime entries on a scale of their own (the right axis). A split
    // sits at the centre of its lap's bar: the last bar before it, or the
    // first after it, when that bar has its lap number. Splits without such
    // a bar are spaced evenly between their neighbours.
    std::vector<ChartPoint> splits;
    ChartScale splitScale;

    std::string message;  // "No laps" for a chart without bars

    // With a run to compare with: laps are matched by their order, the
    // record's i-th lap with the compared run's i-th, each pair in one slot
    // of the longer run's count. The record's bar takes the left of the
    // pair's room, the compared one, narrower, the right; a lap that only
    // one run has stands alone. Too many slots for the narrower bar make
    // both runs areas. One scale fits both runs' laps, another both runs'
    // splits; the marks are the record's.
    bool comparing = false;
    std::size_t slots = 0;  // the bars' count without a compared run
    std::vector<ChartBar> comparedBars;
    std::vector<ChartVertex> comparedArea;
    std::optional<double> comparedAverageY;
    double comparedAverageHundredths = 0;
    std::vector<ChartPoint> comparedSplits;
    // Over the laps both runs have: their count and the sum of the record's
    // lap times less the compared run's.
    std::size_t commonLaps = 0;
    std::int64_t differenceHundredths = 0;
};

// The chart of `record`, compared with `compared` when there is one.
LapChart MakeLapChart(const TimingRecord& record, double width, double height,
                      const LapChartOptions& options = {}, const TimingRecord* compared = nullptr);

// A colour as its red, green and blue parts.
struct ChartColour {
    std::uint8_t red = 0, green = 0, blue = 0;
    friend bool operator==(const ChartColour&, const ChartColour&) = default;
};

enum class ChartBackground { Light, Dark };

// The series' colours. Each background has its own, so that they keep their
// contrast on it; the background, the texts and the axes are the drawer's.
struct ChartPalette {
    ChartColour bar, hover, fastest, slowest, average, split;
    ChartColour compared;  // the compared run's bars, average and splits

    ChartColour Of(LapMark mark) const { return mark == LapMark::Fastest ? fastest : slowest; }

    struct Member {
        const char* name;
        ChartColour ChartPalette::*colour;
    };
    // Every colour, for what must hold of them all (a colour added above and
    // not here does not compile, by the check below).
    static const Member kMembers[7];
};

inline const ChartPalette::Member ChartPalette::kMembers[7] = {
    {"bar", &ChartPalette::bar},         {"hover", &ChartPalette::hover},     {"fastest", &ChartPalette::fastest},
    {"slowest", &ChartPalette::slowest}, {"average", &ChartPalette::average}, {"split", &ChartPalette::split},
    {"compared", &ChartPalette::compared},
};
static_assert(sizeof(ChartPalette) == std::size(ChartPalette::kMembers) * sizeof(ChartColour),
              "every colour of the palette is among its members");

const ChartPalette& PaletteFor(ChartBackground background);

// A bar's fill: its mark's colour when it has a mark, else the bars' own.
ChartColour BarColour(const LapChart& chart, std::size_t bar, const ChartPalette& palette);

// The lines the chart draws over its bars.
enum class ChartLine { Average, Splits, ComparedAverage, ComparedSplits };
inline constexpr ChartLine kChartLines[] = {ChartLine::Average, ChartLine::Splits, ChartLine::ComparedAverage,
                                            ChartLine::ComparedSplits};

// The toolkit's stock dashes, which the window strokes a line with: they
// grow with the line's width and keep each platform's look, so the SVG
// states its own.
enum class ScreenDash { Solid, Short, Long, Dot };

// How a line is drawn and what the key calls it. Each dashed line has a
// dash of its own, in the window and in the SVG, so that lines crossing
// each other stay apart.
struct ChartLineStyle {
    // The key's name of the record's lines, "average" and "split"; "" for
    // the compared run's, which the runs' key stands for.
    const char* keyText;
    ScreenDash screenDash;  // in the window
    const char* svgDash;    // the SVG's stroke-dasharray; "" for a solid line
};
const ChartLineStyle& LineStyle(ChartLine line);

// A run as the key of a comparing chart names it, its name and its date:
// "MCH-0003 16/3/24".
std::string RunKeyText(const std::string& name, const std::string& date);

struct ChartHit {
    std::size_t bar = 0;    // the slot: the record's bar, or the compared one, of that index
    unsigned lapNumber = 0; // the record's lap's, else the compared one's
    std::string timeText;   // of the record's lap, as TimeText writes it; empty where it has none
};

// The lap whose column holds (x, y): the bar's slot across the full height,
// edges included, so that short and thin bars are easy to point at.
std::optional<ChartHit> LapAt(const LapChart& chart, double x, double y);

// What the chart's header says of the slot under the pointer: "Lap 5: " and
// the record's time; comparing, " vs " the compared run's time (either
// "no lap" where its run has none) and the difference in seconds, signed,
// record less compared: "Lap 5: 0:01'17.65 vs 0:01'18.11 (−0.46)".
struct ChartHover {
    enum class Faster { Neither, Record, Compared };
    std::string lap;       // "Lap 5: "
    std::string record;    // "0:01'17.65"
    std::string compared;  // empty without a compared run
    std::string difference;  // " (−0.46)", empty unless both runs have the lap
    Faster faster = Faster::Neither;

    std::string Text() const;
};
ChartHover HoverAt(const LapChart& chart, std::size_t slot);

// Hundredths as signed seconds with two decimals: "−3.21" (a true minus
// sign, in UTF-8), "+0.46", "0.00".
std::string SignedSeconds(std::int64_t hundredths);

// The line under the key while comparing: "Over 12 laps: −3.21 (MCH-0003
// faster)", the run named by `recordName` or `comparedName`, "(even)" for
// no difference; empty when the runs have no lap in common.
std::string DifferenceLine(const LapChart& chart, const std::string& recordName, const std::string& comparedName);

// A scale's tick text for a value in hundredths: seconds up to a minute,
// then the time form's m'ss and h:mm'ss, with hundredths only when present.
std::string ScaleText(std::uint64_t hundredths);

// A value in hundredths in the program's time form, "0:01'02.03".
std::string HundredthsText(std::uint64_t hundredths);

// The mean lap time in that form, cut to whole hundredths as the timer
// cuts its own average.
std::string AverageText(const LapChart& chart);

}  // namespace vt
