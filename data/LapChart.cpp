/*
 * Turns a timing record, and a second one to compare with it, into the shapes, scales and texts of
 * a lap chart. MakeLapChart drives the work: it collects the bars with their times, takes a scale
 * from the slowest lap of both runs, and only then gives the bars their places. Marks need the
 * placed bars' tops and splits need their centres, so both come later. The functions after it
 * mostly read the finished chart, to find the lap under a point or to word a hover, an average or
 * a difference.
 */
#include "data/LapChart.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace vt {

namespace {

// Both are in hundredths, and `step` divides `max` exactly, so ticks counted up from 0 end on the
// maximum.
struct NiceMax {
    std::uint64_t max;
    std::uint64_t step;
};

// The least of 1, 2, 2.5, 5, 10, 20, 25, 50 seconds, then as many minutes,
// then those times 10^n hours, that holds `slowest`; in hundredths, with a
// step of four or five ticks (a quarter of a whole minute or hour).
NiceMax NiceMaximum(std::uint64_t slowest)
{
    constexpr std::uint64_t kSecond = 100, kMinute = 6000, kHour = 360000;
    for (std::uint64_t unit : {kSecond, kMinute, kHour}) {
        // Seconds and minutes go round twice, for the unit and ten times it; hours have no bound.
        // A slowest lap of 7765 is too long for 50 seconds (5000) and for 1 minute (6000), so it
        // gets 2 minutes (12000) with a tick every 3000. A slowest of 0 gets 1 second, so the
        // maximum is never 0.
        for (std::uint64_t power = unit; unit == kHour || power <= 10 * unit; power *= 10) {
            const NiceMax candidates[] = {
                {power, power == unit && unit != kSecond ? power / 4 : power / 5},
                {2 * power, power / 2},
                {5 * power / 2, power / 2},
                {5 * power, power},
            };
            for (const NiceMax& c : candidates)
                if (slowest <= c.max)
                    return c;
        }
    }
    return {};  // not reached: hours go on
}

// Since y grows down, 0 lies at `height` and `max` at 0. `max` must not be 0, which NiceMaximum
// sees to.
double ValueY(std::uint64_t value, std::uint64_t max, double height)
{
    return height - height * double(value) / double(max);
}

ChartScale MakeScale(std::uint64_t largest, double height, const LapChartOptions& options)
{
    ChartScale scale;
    const NiceMax nice = NiceMaximum(largest);
    scale.max = nice.max;
    std::uint64_t step = nice.step;
    // With a height of 60 and five steps the ticks would be 12 apart, under the default 14, so the
    // step becomes the whole maximum and only 0 and the maximum are left.
    if (height * double(step) / double(nice.max) < options.minTickSpacing)
        step = nice.max;
    for (std::uint64_t v = 0; v <= nice.max; v += step)
        scale.ticks.push_back({v, ValueY(v, nice.max, height), ScaleText(v)});
    return scale;
}

unsigned DigitCount(unsigned n)
{
    unsigned digits = 1;
    while (n >= 10) {
        n /= 10;
        ++digits;
    }
    return digits;
}

// The lap number a slot's label shows: the record's lap's, else the
// compared run's.
unsigned SlotLapNumber(const LapChart& chart, std::size_t slot)
{
    // The slot must be below `slots`: that is the longer run's count, so a slot past the record's
    // bars is then one of the compared run's.
    return LapNumber(slot < chart.bars.size() ? chart.bars[slot].lap : chart.comparedBars[slot].lap);
}

// Every k-th slot carries a label, k from 1, 2, 5, 10, 20, 50, ...: the
// least that leaves each label its width and a gap.
void PlaceLabels(LapChart& chart, const LapChartOptions& options)
{
    const std::size_t n = chart.slots;
    unsigned digits = 1;
    for (std::size_t i = 0; i < n; ++i)
        digits = std::max(digits, DigitCount(SlotLapNumber(chart, i)));
    // The widest number sets the room for all of them: three digits take 3 * 7 + 7 = 28 with the
    // default options.
    const double need = digits * options.labelCharWidth + options.labelGap;
    const double slot = chart.width / double(n);
    std::size_t every = 1;
    // With slots 10 wide and a need of 28, 1 and 2 give 10 and 20, and 5 gives 50, so each fifth
    // slot is labelled. The bound on `every` ends the search when no spacing within the chart is
    // enough, as with a width of 0; no label is placed if `every` has passed `n`.
    for (std::size_t power = 1; double(every) * slot < need && every <= n; power *= 10) {
        static constexpr std::size_t kMantissas[] = {1, 2, 5};
        for (std::size_t m : kMantissas) {
            every = m * power;
            if (double(every) * slot >= need)
                break;
        }
    }
    // Starting at `every` - 1 labels the 5th, 10th and 15th slots rather than the 1st, 6th and
    // 11th.
    for (std::size_t i = every - 1; i < n; i += every) {
        std::string text;
        AppendDecimal(text, SlotLapNumber(chart, i));
        chart.lapLabels.push_back({i, chart.width * (double(i) + 0.5) / double(n), std::move(text)});
    }
}

// Equal times leave the first of them marked: the fastest and the slowest
// are the first bars to reach those times.
void PlaceMarks(LapChart& chart, const LapChartOptions& options)
{
    // Both indexes must be set, so the record needs at least one bar. As each is the first bar
    // with its time, they are the same only when all laps are equal or there is just one.
    if (*chart.fastest == *chart.slowest)
        return;
    const double half = options.markHalfWidth;
    for (const auto& [kind, index] : {std::pair{LapMark::Fastest, *chart.fastest}, {LapMark::Slowest, *chart.slowest}}) {
        const ChartBar& b = chart.bars[index];
        // The base lies above the tip, so its y is smaller: a bar top at 50 gives a tip at 48 and
        // a base at 41 by default. For a bar that reaches the maximum, y is negative and the mark
        // lies above the plot area.
        const double x = b.x + b.width / 2, tip = b.top - options.markGap, base = tip - 1.75 * half;
        chart.marks.push_back({kind, index, {x, tip}, {x - half, base}, {x + half, base}});
    }
}

// A run's SplitTime entries, each at the centre of its lap's bar among
// `bars`, with y still to come; `largest` grows to the longest.
std::vector<ChartPoint> PlaceSplits(const TimingRecord& record, const std::vector<ChartBar>& bars, double width,
                                    std::uint64_t& largest)
{
    std::vector<ChartPoint> splits;
    // Runs beside `splits`, index for index; an empty value means that no bar fits the split, and
    // the second pass spaces it.
    std::vector<std::optional<double>> anchored;
    std::size_t barsBefore = 0;
    for (std::size_t i = 0; i < record.entries.size(); ++i) {
        const LapEntry& e = record.entries[i];
        if (Kind(e) == EntryKind::LapTime) {
            ++barsBefore;
            continue;
        }
        if (Kind(e) != EntryKind::SplitTime)
            continue;
        ChartPoint p;
        p.entry = i;
        p.hundredths = TimeHundredths(e);
        largest = std::max(largest, p.hundredths);
        splits.push_back(p);
        std::optional<double> x;
        // Bars follow the order of the LapTime entries, so these are the last bar before the split
        // and the first after it. Before the first lap, `barsBefore` - 1 wraps round to a huge
        // value, which the test against the size turns away.
        for (std::size_t b : {barsBefore - 1, barsBefore}) {
            if (b < bars.size() && LapNumber(bars[b].lap) == LapNumber(e)) {
                x = bars[b].x + bars[b].width / 2;
                break;
            }
        }
        anchored.push_back(x);
    }

    const std::size_t n = splits.size();
    double left = 0;
    for (std::size_t i = 0; i < n;) {
        if (anchored[i]) {
            // `left` remembers the last split that has a bar, as the left end for any unplaced
            // ones that follow.
            left = splits[i].x = *anchored[i];
            ++i;
            continue;
        }
        std::size_t end = i;
        while (end < n && !anchored[end])
            ++end;
        // Unplaced splits at the end are spread up to the chart's right edge, just as those at the
        // start begin from 0.
        const double right = end < n ? *anchored[end] : width;
        const std::size_t run = end - i;
        // Two splits between 100 and 400 land on 200 and 300: dividing by one more than their
        // count keeps them off both neighbours.
        for (std::size_t j = 0; j < run; ++j)
            splits[i + j].x = left + (right - left) * double(j + 1) / double(run + 1);
        i = end;
    }
    return splits;
}

// One ChartBar per LapTime entry, in order, with its time; the sum of them.
std::uint64_t CollectBars(const TimingRecord& record, std::vector<ChartBar>& bars)
{
    std::uint64_t total = 0;
    for (std::size_t i = 0; i < record.entries.size(); ++i) {
        const LapEntry& e = record.entries[i];
        if (Kind(e) != EntryKind::LapTime)
            continue;
        // `entry` counts all of the record's entries, not only its laps, so it can differ from the
        // bar's own index.
        ChartBar bar;
        bar.entry = i;
        bar.lap = e;
        bar.hundredths = TimeHundredths(e);
        total += bar.hundredths;
        bars.push_back(bar);
    }
    return total;
}

// Puts each bar in its slot, `offset` from the slot's left and `barWidth`
// wide, with its height on `max`; in an area chart also the outline of the
// bars' tops, from the bottom left to the bottom right of the last slot.
void PlaceBars(std::vector<ChartBar>& bars, std::vector<ChartVertex>* area, std::size_t slots, double offset,
               double barWidth, std::uint64_t max, double width, double height)
{
    // The outline starts and ends on the bottom edge so that it encloses an area; a run without
    // bars gets no outline.
    if (area != nullptr && !bars.empty())
        area->push_back({0, height});
    for (std::size_t i = 0; i < bars.size(); ++i) {
        ChartBar& b = bars[i];
        // From the slot's index, not a running sum, so that the last bar
        // ends at `width` exactly.
        const double left = width * double(i) / double(slots);
        b.x = left + offset;
        b.width = barWidth;
        b.top = ValueY(b.hundredths, max, height);
        b.height = height - b.top;
        if (area != nullptr) {
            // Two corners per bar make a staircase: the top runs level across the slot, then jumps
            // to the next bar's top at the slot's edge.
            area->push_back({left, b.top});
            area->push_back({width * double(i + 1) / double(slots), b.top});
        }
    }
    // Closes below this run's own last bar, which is short of `width` when the other run has more
    // laps.
    if (area != nullptr && !bars.empty())
        area->push_back({width * double(bars.size()) / double(slots), height});
}

// An empty list gives 0, so a run without laps has no say in the shared scale.
std::uint64_t Slowest(const std::vector<ChartBar>& bars)
{
    std::uint64_t slowest = 0;
    for (const ChartBar& b : bars)
        slowest = std::max(slowest, b.hundredths);
    return slowest;
}

}  // namespace

// The leading unit is not padded and those after it take two digits: 6250 is 62 seconds and 50
// hundredths, written "1'02.5". A last zero of the fraction is dropped, and so is a fraction of 0.
std::string ScaleText(std::uint64_t hundredths)
{
    const std::uint64_t seconds = hundredths / 100, fraction = hundredths % 100;
    std::string text;
    auto two = [&text](std::uint64_t v) {
        text.push_back(char('0' + v / 10));
        text.push_back(char('0' + v % 10));
    };
    if (seconds < 60) {
        text = std::to_string(seconds);
    } else if (seconds < 3600) {
        text = std::to_string(seconds / 60) + "'";
        two(seconds % 60);
    } else {
        text = std::to_string(seconds / 3600) + ":";
        two(seconds / 60 % 60);
        text.push_back('\'');
        two(seconds % 60);
    }
    if (fraction != 0) {
        text.push_back('.');
        text.push_back(char('0' + fraction / 10));
        if (fraction % 10 != 0)
            text.push_back(char('0' + fraction % 10));
    }
    return text;
}

// Hours are neither padded nor wrapped, while the other parts are cut to their range: 7765 gives 0
// hours, 1 minute, 77 % 60 = 17 seconds and 65 hundredths, "0:01'17.65".
std::string HundredthsText(std::uint64_t h)
{
    auto two = [](std::uint64_t v) { return std::string{char('0' + v / 10 % 10), char('0' + v % 10)}; };
    return std::to_string(h / 360000) + ":" + two(h / 6000 % 60) + "'" + two(h / 100 % 60) + "." + two(h % 100);
}

std::string AverageText(const LapChart& chart)
{
    // The small addition keeps a mean that rounding left just under a whole hundredth from losing
    // that hundredth; 7765.67 is still cut to 7765.
    return HundredthsText(std::uint64_t(std::floor(chart.averageHundredths + 1e-9)));
}

LapChart MakeLapChart(const TimingRecord& record, double width, double height, const LapChartOptions& options,
                      const TimingRecord* compared)
{
    LapChart chart;
    chart.width = width;
    chart.height = height;
    chart.comparing = compared != nullptr;

    const std::uint64_t total = CollectBars(record, chart.bars);
    // Only the record's own laps are searched, and strict comparisons keep the first of equal
    // times. Without laps both indexes stay empty.
    for (std::size_t i = 0; i < chart.bars.size(); ++i) {
        const std::uint64_t t = chart.bars[i].hundredths;
        if (!chart.fastest || t < chart.bars[*chart.fastest].hundredths)
            chart.fastest = i;
        if (!chart.slowest || t > chart.bars[*chart.slowest].hundredths)
            chart.slowest = i;
    }
    const std::uint64_t comparedTotal = compared != nullptr ? CollectBars(*compared, chart.comparedBars) : 0;
    const std::size_t n = std::max(chart.bars.size(), chart.comparedBars.size());
    chart.slots = n;

    // Without bars the lap scale stays at 0 with no ticks, and the averages stay unset; nothing
    // may divide by that scale.
    if (n == 0) {
        chart.message = "No laps";
    } else {
        chart.lapScale = MakeScale(std::max(Slowest(chart.bars), Slowest(chart.comparedBars)), height, options);
        const double slot = width / double(n);
        if (!chart.comparing) {
            // Tested on the bar's width, not the slot's: 200 laps across 400 give slots of 2 and
            // bars of 1.6, below the default 2, so they merge. The bar then takes the whole slot
            // and its offset becomes 0.
            chart.asArea = slot * options.barFill < options.minBarWidth;
            const double barWidth = chart.asArea ? slot : slot * options.barFill;
            PlaceBars(chart.bars, chart.asArea ? &chart.area : nullptr, n, (slot - barWidth) / 2, barWidth,
                      chart.lapScale.max, width, height);
        } else {
            // Three fifths of the pair's room for the record, the rest for
            // the compared run.
            const double pair = slot * options.barFill, own = pair * 0.6, other = pair - own;
            // The narrower bar decides for both runs, so one is never drawn as bars over the
            // other's area. With the default options it has 0.32 of the slot, so areas begin below
            // a slot width of 6.25, against 2.5 for a single run.
            chart.asArea = other < options.minBarWidth;
            if (chart.asArea) {
                PlaceBars(chart.bars, &chart.area, n, 0, slot, chart.lapScale.max, width, height);
                PlaceBars(chart.comparedBars, &chart.comparedArea, n, 0, slot, chart.lapScale.max, width, height);
            } else {
                // The room that `barFill` leaves is split between both sides: a slot of 20 has a
                // pair of 16, so the inset is 2, the record's bar 9.6 wide and the compared one
                // 6.4.
                const double inset = (slot - pair) / 2;
                PlaceBars(chart.bars, nullptr, n, inset, own, chart.lapScale.max, width, height);
                PlaceBars(chart.comparedBars, nullptr, n, inset + own, other, chart.lapScale.max, width, height);
            }
        }
        if (!chart.bars.empty()) {
            chart.averageHundredths = double(total) / double(chart.bars.size());
            // Worked out here rather than by ValueY, which takes whole hundredths and would drop
            // the mean's fraction.
            chart.averageY = height - height * chart.averageHundredths / double(chart.lapScale.max);
            PlaceMarks(chart, options);
        }
        // This mean is over all of the compared run's laps, not just those that both runs have.
        if (!chart.comparedBars.empty()) {
            chart.comparedAverageHundredths = double(comparedTotal) / double(chart.comparedBars.size());
            chart.comparedAverageY = height - height * chart.comparedAverageHundredths / double(chart.lapScale.max);
        }
        PlaceLabels(chart, options);
    }

    // Carried through both calls, so that it holds the longest split of either run before the
    // scale is made from it; only then can the splits get their y. This stands outside the test
    // for laps, so a record with splits alone still shows them.
    std::uint64_t largest = 0;
    chart.splits = PlaceSplits(record, chart.bars, width, largest);
    if (compared != nullptr)
        chart.comparedSplits = PlaceSplits(*compared, chart.comparedBars, width, largest);
    if (!chart.splits.empty() || !chart.comparedSplits.empty()) {
        chart.splitScale = MakeScale(largest, height, options);
        for (std::vector<ChartPoint>* points : {&chart.splits, &chart.comparedSplits})
            for (ChartPoint& p : *points)
                p.y = ValueY(p.hundredths, chart.splitScale.max, height);
    }

    // Without a compared run this is 0 and the sum below stays 0. Each time is made signed before
    // subtracting, as a faster lap of the record must count as negative: 7765 less 7811 is -46.
    chart.commonLaps = std::min(chart.bars.size(), chart.comparedBars.size());
    for (std::size_t i = 0; i < chart.commonLaps; ++i)
        chart.differenceHundredths +=
            std::int64_t(chart.bars[i].hundredths) - std::int64_t(chart.comparedBars[i].hundredths);
    return chart;
}

const char* MarkName(LapMark mark)
{
    return mark == LapMark::Fastest ? "fastest" : "slowest";
}

const ChartLineStyle& LineStyle(ChartLine line)
{
    // Indexed by the value of ChartLine, so the rows must keep that enum's order; the check below
    // compares only the counts.
    static const ChartLineStyle kStyles[] = {
        {"average", ScreenDash::Short, "6 4"},  // Average
        {"split", ScreenDash::Solid, ""},        // Splits
        {"", ScreenDash::Dot, "2 3"},            // ComparedAverage
        {"", ScreenDash::Long, "4 3"},           // ComparedSplits
    };
    static_assert(std::size(kStyles) == std::size(kChartLines), "every line has its style");
    return kStyles[std::size_t(line)];
}

std::string RunKeyText(const std::string& name, const std::string& date) { return name + " " + date; }

const ChartPalette& PaletteFor(ChartBackground background)
{
    // Deeper colours against white, brighter ones against a dark window;
    // the hover is further from the background than the bars. The compared
    // run is grey, apart from every colour of the record's own.
    static constexpr ChartPalette kLight{
        .bar = {0x4a, 0x7f, 0xb5},
        .hover = {0x2a, 0x55, 0x85},
        .fastest = {0x2e, 0x9e, 0x44},
        .slowest = {0xc8, 0x34, 0x2b},
        .average = {0xe0, 0x8a, 0x00},
        .split = {0x7b, 0x4f, 0xa6},
        .compared = {0x80, 0x80, 0x80},
    };
    static constexpr ChartPalette kDark{
        .bar = {0x6f, 0xa3, 0xdc},
        .hover = {0xa8, 0xcb, 0xf0},
        .fastest = {0x5c, 0xc8, 0x6f},
        .slowest = {0xef, 0x6b, 0x61},
        .average = {0xf5, 0xb0, 0x3c},
        .split = {0xc0, 0x9a, 0xe6},
        .compared = {0xa8, 0xa8, 0xa8},
    };
    // Both palettes are static, so the reference stays valid after the call.
    return background == ChartBackground::Dark ? kDark : kLight;
}

ChartColour BarColour(const LapChart& chart, std::size_t bar, const ChartPalette& palette)
{
    // The marks hold indexes of the record's bars, so `bar` must be one of those too, not a
    // compared bar's.
    for (const ChartMark& m : chart.marks)
        if (m.bar == bar)
            return palette.Of(m.kind);
    return palette.bar;
}

std::optional<ChartHit> LapAt(const LapChart& chart, double x, double y)
{
    const std::size_t n = chart.slots;
    // Written as negated conditions so that a NaN width or coordinate also finds no lap.
    if (n == 0 || !(chart.width > 0) || !(x >= 0 && x <= chart.width && y >= 0 && y <= chart.height))
        return std::nullopt;
    // A point on the right edge works out as slot `n`, one too far, and is brought back to the
    // last: with 10 slots across 200, x = 45 gives slot 2 and x = 200 gives 9.
    const std::size_t i = std::min(n - 1, std::size_t(std::floor(x * double(n) / chart.width)));
    // A slot that only the compared run fills takes its number from there and leaves the time
    // empty.
    if (i >= chart.bars.size())
        return ChartHit{i, LapNumber(chart.comparedBars[i].lap), {}};
    const ChartBar& b = chart.bars[i];
    return ChartHit{i, LapNumber(b.lap), TimeText(b.lap)};
}

std::string SignedSeconds(std::int64_t hundredths)
{
    // The digits come from the size alone, with the sign written apart; otherwise -46 would lose
    // its sign, as its whole seconds are 0. For -321 the parts are 3, 2 and 1.
    const std::uint64_t size = std::uint64_t(hundredths < 0 ? -hundredths : hundredths);
    std::string text = hundredths < 0 ? "\xE2\x88\x92" : hundredths > 0 ? "+" : "";
    text += std::to_string(size / 100);
    text.push_back('.');
    text.push_back(char('0' + size % 100 / 10));
    text.push_back(char('0' + size % 10));
    return text;
}

std::string ChartHover::Text() const
{
    // HoverAt puts "no lap" here for a missing lap, so an empty text stands for no compared run.
    if (compared.empty())
        return lap + record;
    return lap + record + " vs " + compared + difference;
}

ChartHover HoverAt(const LapChart& chart, std::size_t slot)
{
    ChartHover hover;
    // A slot off the chart gives a hover whose texts are all empty, so Text() is empty as well.
    if (slot >= chart.slots)
        return hover;
    const bool own = slot < chart.bars.size(), other = slot < chart.comparedBars.size();
    hover.lap = "Lap " + std::to_string(SlotLapNumber(chart, slot)) + ": ";
    hover.record = own ? TimeText(chart.bars[slot].lap) : "no lap";
    if (!chart.comparing)
        return hover;
    hover.compared = other ? TimeText(chart.comparedBars[slot].lap) : "no lap";
    // A difference needs both laps; otherwise it stays empty and `faster` stays Neither.
    if (own && other) {
        const std::int64_t d =
            std::int64_t(chart.bars[slot].hundredths) - std::int64_t(chart.comparedBars[slot].hundredths);
        hover.difference = " (" + SignedSeconds(d) + ")";
        // The lower time wins, so a negative difference names the record.
        hover.faster = d < 0 ? ChartHover::Faster::Record : d > 0 ? ChartHover::Faster::Compared : ChartHover::Faster::Neither;
    }
    return hover;
}

std::string DifferenceLine(const LapChart& chart, const std::string& recordName, const std::string& comparedName)
{
    // Also covers a chart without a compared run, where no laps are common.
    if (chart.commonLaps == 0)
        return {};
    const std::int64_t d = chart.differenceHundredths;
    std::string line = "Over " + std::to_string(chart.commonLaps) + (chart.commonLaps == 1 ? " lap: " : " laps: ") +
                       SignedSeconds(d);
    if (d == 0)
        return line + " (even)";
    // The difference is the record's sum less the compared run's, so below 0 the record was
    // faster; 0 has already returned above.
    return line + " (" + (d < 0 ? recordName : comparedName) + " faster)";
}

}  // namespace vt
