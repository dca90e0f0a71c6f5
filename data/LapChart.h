// The geometry of one record's lap-time chart, free of any window, and its
// colours: the window and the SVG writer draw the same shapes from it.
//
// Coordinates are those of a plot area of width x height, y growing down;
// axis texts belong outside it. Times are whole hundredths of a second, so
// that scales and marks are exact.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "data/TimingRecord.h"

namespace vt {

// A time entry's value in hundredths; digit pairs count at face value, as
// its text shows them.
std::uint64_t TimeHundredths(const LapEntry& e);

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
};

LapChart MakeLapChart(const TimingRecord& record, double width, double height,
                      const LapChartOptions& options = {});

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

    ChartColour Of(LapMark mark) const { return mark == LapMark::Fastest ? fastest : slowest; }
};

const ChartPalette& PaletteFor(ChartBackground background);

// A bar's fill: its mark's colour when it has a mark, else the bars' own.
ChartColour BarColour(const LapChart& chart, std::size_t bar, const ChartPalette& palette);

struct ChartHit {
    std::size_t bar = 0;
    unsigned lapNumber = 0;
    std::string timeText;  // as TimeText writes it
};

// The lap whose column holds (x, y): the bar's slot across the full height,
// edges included, so that short and thin bars are easy to point at.
std::optional<ChartHit> LapAt(const LapChart& chart, double x, double y);

// A scale's tick text for a value in hundredths: seconds up to a minute,
// then the time form's m'ss and h:mm'ss, with hundredths only when present.
std::string ScaleText(std::uint64_t hundredths);

// A value in hundredths in the program's time form, "0:01'02.03".
std::string HundredthsText(std::uint64_t hundredths);

// The mean lap time in that form, cut to whole hundredths as the timer
// cuts its own average.
std::string AverageText(const LapChart& chart);

}  // namespace vt
