#include "data/LapChart.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace vt {

namespace {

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

// Every k-th bar carries a label, k from 1, 2, 5, 10, 20, 50, ...: the least
// that leaves each label its width and a gap.
void PlaceLabels(LapChart& chart, const LapChartOptions& options)
{
    const std::size_t n = chart.bars.size();
    unsigned digits = 1;
    for (const ChartBar& b : chart.bars)
        digits = std::max(digits, DigitCount(LapNumber(b.lap)));
    const double need = digits * options.labelCharWidth + options.labelGap;
    const double slot = chart.width / double(n);
    std::size_t every = 1;
    for (std::size_t power = 1; double(every) * slot < need && every <= n; power *= 10) {
        static constexpr std::size_t kMantissas[] = {1, 2, 5};
        for (std::size_t m : kMantissas) {
            every = m * power;
            if (double(every) * slot >= need)
                break;
        }
    }
    for (std::size_t i = every - 1; i < n; i += every) {
        const ChartBar& b = chart.bars[i];
        std::string text;
        AppendDecimal(text, LapNumber(b.lap));
        chart.lapLabels.push_back({i, b.x + b.width / 2, std::move(text)});
    }
}

// Equal times leave the first of them marked: the fastest and the slowest
// are the first bars to reach those times.
void PlaceMarks(LapChart& chart, const LapChartOptions& options)
{
    if (*chart.fastest == *chart.slowest)
        return;
    const double half = options.markHalfWidth;
    for (const auto& [kind, index] : {std::pair{LapMark::Fastest, *chart.fastest}, {LapMark::Slowest, *chart.slowest}}) {
        const ChartBar& b = chart.bars[index];
        const double x = b.x + b.width / 2, tip = b.top - options.markGap, base = tip - 1.75 * half;
        chart.marks.push_back({kind, index, {x, tip}, {x - half, base}, {x + half, base}});
    }
}

void PlaceSplits(LapChart& chart, const TimingRecord& record, const LapChartOptions& options)
{
    std::vector<std::optional<double>> anchored;
    std::size_t barsBefore = 0;
    std::uint64_t largest = 0;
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
        chart.splits.push_back(p);
        std::optional<double> x;
        for (std::size_t b : {barsBefore - 1, barsBefore}) {
            if (b < chart.bars.size() && LapNumber(chart.bars[b].lap) == LapNumber(e)) {
                x = chart.bars[b].x + chart.bars[b].width / 2;
                break;
            }
        }
        anchored.push_back(x);
    }
    if (chart.splits.empty())
        return;

    const std::size_t n = chart.splits.size();
    double left = 0;
    for (std::size_t i = 0; i < n;) {
        if (anchored[i]) {
            left = chart.splits[i].x = *anchored[i];
            ++i;
            continue;
        }
        std::size_t end = i;
        while (end < n && !anchored[end])
            ++end;
        const double right = end < n ? *anchored[end] : chart.width;
        const std::size_t run = end - i;
        for (std::size_t j = 0; j < run; ++j)
            chart.splits[i + j].x = left + (right - left) * double(j + 1) / double(run + 1);
        i = end;
    }

    chart.splitScale = MakeScale(largest, chart.height, options);
    for (ChartPoint& p : chart.splits)
        p.y = ValueY(p.hundredths, chart.splitScale.max, chart.height);
}

}  // namespace

std::uint64_t TimeHundredths(const LapEntry& e)
{
    const std::uint64_t hours = e.bytes[0] >> 4;
    return ((hours * 60 + DigitPair(e.bytes[1])) * 60 + DigitPair(e.bytes[2])) * 100 + DigitPair(e.bytes[3]);
}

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

std::string HundredthsText(std::uint64_t h)
{
    auto two = [](std::uint64_t v) { return std::string{char('0' + v / 10 % 10), char('0' + v % 10)}; };
    return std::to_string(h / 360000) + ":" + two(h / 6000 % 60) + "'" + two(h / 100 % 60) + "." + two(h % 100);
}

std::string AverageText(const LapChart& chart)
{
    return HundredthsText(std::uint64_t(std::floor(chart.averageHundredths + 1e-9)));
}

LapChart MakeLapChart(const TimingRecord& record, double width, double height, const LapChartOptions& options)
{
    LapChart chart;
    chart.width = width;
    chart.height = height;

    std::uint64_t total = 0;
    for (std::size_t i = 0; i < record.entries.size(); ++i) {
        const LapEntry& e = record.entries[i];
        if (Kind(e) != EntryKind::LapTime)
            continue;
        ChartBar bar;
        bar.entry = i;
        bar.lap = e;
        bar.hundredths = TimeHundredths(e);
        total += bar.hundredths;
        const std::size_t index = chart.bars.size();
        if (!chart.fastest || bar.hundredths < chart.bars[*chart.fastest].hundredths)
            chart.fastest = index;
        if (!chart.slowest || bar.hundredths > chart.bars[*chart.slowest].hundredths)
            chart.slowest = index;
        chart.bars.push_back(bar);
    }

    const std::size_t n = chart.bars.size();
    if (n == 0) {
        chart.message = "No laps";
    } else {
        chart.lapScale = MakeScale(chart.bars[*chart.slowest].hundredths, height, options);
        const double slot = width / double(n);
        chart.asArea = slot * options.barFill < options.minBarWidth;
        const double barWidth = chart.asArea ? slot : slot * options.barFill;
        const double inset = (slot - barWidth) / 2;
        if (chart.asArea)
            chart.area.push_back({0, height});
        for (std::size_t i = 0; i < n; ++i) {
            ChartBar& b = chart.bars[i];
            // From the slot's index, not a running sum, so that the last bar
            // ends at `width` exactly.
            const double left = width * double(i) / double(n);
            b.x = left + inset;
            b.width = barWidth;
            b.top = ValueY(b.hundredths, chart.lapScale.max, height);
            b.height = height - b.top;
            if (chart.asArea) {
                chart.area.push_back({left, b.top});
                chart.area.push_back({width * double(i + 1) / double(n), b.top});
            }
        }
        if (chart.asArea)
            chart.area.push_back({width, height});
        chart.averageHundredths = double(total) / double(n);
        chart.averageY = height - height * chart.averageHundredths / double(chart.lapScale.max);
        PlaceMarks(chart, options);
        PlaceLabels(chart, options);
    }
    PlaceSplits(chart, record, options);
    return chart;
}

const char* MarkName(LapMark mark)
{
    return mark == LapMark::Fastest ? "fastest" : "slowest";
}

const ChartPalette& PaletteFor(ChartBackground background)
{
    // Deeper colours against white, brighter ones against a dark window;
    // the hover is further from the background than the bars.
    static constexpr ChartPalette kLight{
        .bar = {0x4a, 0x7f, 0xb5},
        .hover = {0x2a, 0x55, 0x85},
        .fastest = {0x2e, 0x9e, 0x44},
        .slowest = {0xc8, 0x34, 0x2b},
        .average = {0xe0, 0x8a, 0x00},
        .split = {0x7b, 0x4f, 0xa6},
    };
    static constexpr ChartPalette kDark{
        .bar = {0x6f, 0xa3, 0xdc},
        .hover = {0xa8, 0xcb, 0xf0},
        .fastest = {0x5c, 0xc8, 0x6f},
        .slowest = {0xef, 0x6b, 0x61},
        .average = {0xf5, 0xb0, 0x3c},
        .split = {0xc0, 0x9a, 0xe6},
    };
    return background == ChartBackground::Dark ? kDark : kLight;
}

ChartColour BarColour(const LapChart& chart, std::size_t bar, const ChartPalette& palette)
{
    for (const ChartMark& m : chart.marks)
        if (m.bar == bar)
            return palette.Of(m.kind);
    return palette.bar;
}

std::optional<ChartHit> LapAt(const LapChart& chart, double x, double y)
{
    const std::size_t n = chart.bars.size();
    if (n == 0 || !(chart.width > 0) || !(x >= 0 && x <= chart.width && y >= 0 && y <= chart.height))
        return std::nullopt;
    const std::size_t i = std::min(n - 1, std::size_t(std::floor(x * double(n) / chart.width)));
    const ChartBar& b = chart.bars[i];
    return ChartHit{i, LapNumber(b.lap), TimeText(b.lap)};
}

}  // namespace vt
