/*
 * Turns one timing record, with or without a second run to compare, into the text of a standalone
 * SVG page. RecordChartSvg settles the title, margins and key, has MakeLapChart lay the laps out
 * for the space inside the margins, and passes the result to ChartSvg. That function appends
 * elements to one Svg buffer in painting order, so later shapes cover earlier ones. Inside the
 * plot group the coordinates are the chart's own, and the group's translate adds the margins.
 */
#include "data/ChartSvg.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

namespace vt {

namespace {

// The page is white, whatever the screen's colours: the series take the
// light background's palette, the axes a near black of the page's own.
constexpr const char* kAxisColour = "#333333";

// "#rrggbb"
std::string Hex(ChartColour c)
{
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string text = "#";
    // Red, green, blue order, high nibble first, so a part of 10 gives "0a" and the text keeps its
    // seven characters.
    for (std::uint8_t part : {c.red, c.green, c.blue}) {
        text.push_back(kDigits[part >> 4]);
        text.push_back(kDigits[part & 0xf]);
    }
    return text;
}

// Thousandths at most, trailing zeros dropped; written by hand so that no
// locale can change the decimal point.
std::string Num(double v)
{
    // Rounding to whole thousandths comes first, so the rest is integer work and -0.0002 becomes
    // "0", not "-0". The value must be finite and its thousandths must fit a long long.
    long long t = std::llround(v * 1000.0);
    std::string s;
    // The sign is written on its own because the whole part can lose it: -0.5 has a whole part of
    // 0.
    if (t < 0) {
        s.push_back('-');
        t = -t;
    }
    s += std::to_string(t / 1000);
    int frac = int(t % 1000);
    if (frac != 0) {
        s.push_back('.');
        // Stops once the remainder is zero, which drops trailing zeros but keeps inner ones: for
        // 12.05 frac is 50, giving '0', then '5', then the end.
        for (int div = 100; div > 0 && frac != 0; div /= 10) {
            s.push_back(char('0' + frac / div));
            frac %= div;
        }
    }
    return s;
}

// Output buffer whose overloads send doubles through Num and append text as it stands, so callers
// escape text themselves. An integer would convert to double; counts are passed as std::to_string
// text instead.
class Svg {
public:
    std::string out;

    Svg& operator<<(const std::string& s)
    {
        out += s;
        return *this;
    }
    Svg& operator<<(const char* s)
    {
        out += s;
        return *this;
    }
    Svg& operator<<(double v)
    {
        out += Num(v);
        return *this;
    }
};

// Writes "x,y x,y" as the points attribute wants it, for any type with x and y. An empty vector
// writes nothing.
template <class Point>
void Points(Svg& svg, const std::vector<Point>& points)
{
    for (std::size_t i = 0; i < points.size(); ++i)
        svg << (i ? " " : "") << points[i].x << "," << points[i].y;
}

// A line's stroke-dasharray attribute, none for a solid line.
std::string Dash(ChartLine line)
{
    const std::string dash = LineStyle(line).svgDash;
    // The leading space lets the result follow the previous attribute directly, and a solid line
    // leaves no gap.
    return dash.empty() ? std::string() : " stroke-dasharray=\"" + dash + "\"";
}

// Draws ticks and labels only; the caller draws the axis line. The sign of tick turns both
// outwards: at x 0 on the left, the tick ends at -4 and the label at -6. Adding 4 to the label's y
// lowers the baseline so that the text sits level with its tick.
void Axis(Svg& svg, const ChartScale& scale, double x, bool right)
{
    const double tick = right ? 4 : -4;
    for (const ChartTick& t : scale.ticks) {
        svg << "<line class=\"tick\" x1=\"" << x << "\" y1=\"" << t.y << "\" x2=\"" << x + tick << "\" y2=\"" << t.y
            << "\" stroke=\"" << kAxisColour << "\"/>\n";
        svg << "<text class=\"tick-label\" x=\"" << x + 1.5 * tick << "\" y=\"" << t.y + 4 << "\" text-anchor=\""
            << (right ? "start" : "end") << "\">" << XmlEscape(t.text) << "</text>\n";
    }
}

}  // namespace

// One pass over the input, so the '&' of a replacement is not escaped again. Quotes are covered
// too, which makes the result fit attributes as well as element text. Bytes of multi-byte UTF-8
// characters match no case and pass through unchanged.
std::string XmlEscape(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&apos;"; break;
        default: out.push_back(c);
        }
    }
    return out;
}

// Here width and height are the whole page, while chart must already be laid out for the area
// inside margins. A null key leaves out the line of run names and the difference.
std::string ChartSvg(const LapChart& chart, const std::string& title, double width, double height,
                     const ChartMargins& margins, const ChartKey* key)
{
    const double w = chart.width, h = chart.height;
    const ChartPalette& palette = PaletteFor(ChartBackground::Light);
    const std::string barColour = Hex(palette.bar), averageColour = Hex(palette.average),
                      splitColour = Hex(palette.split);
    Svg svg;
    svg << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << width << "\" height=\"" << height
        << "\" viewBox=\"0 0 " << width << " " << height << "\" font-family=\"sans-serif\" font-size=\"11\">\n";
    svg << "<title>" << XmlEscape(title) << "</title>\n";
    svg << "<rect class=\"background\" width=\"" << width << "\" height=\"" << height << "\" fill=\"#ffffff\"/>\n";
    svg << "<text class=\"title\" x=\"" << width / 2 << "\" y=\"" << margins.top / 2 + 5
        << "\" text-anchor=\"middle\" font-size=\"14\">" << XmlEscape(title) << "</text>\n";
    // Stays open until the closing tags at the end; a negative y in between lies in the top
    // margin.
    svg << "<g class=\"plot\" transform=\"translate(" << margins.left << " " << margins.top << ")\">\n";

    // The bars keep one colour here: the marks above them tell the fastest
    // and the slowest apart.
    for (const ChartBar& b : chart.bars) {
        if (chart.asArea)
            break;
        svg << "<rect class=\"lap\" x=\"" << b.x << "\" y=\"" << b.top << "\" width=\"" << b.width << "\" height=\""
            << b.height << "\" fill=\"" << barColour << "\"><title>Lap " << std::to_string(LapNumber(b.lap)) << ": "
            << TimeText(b.lap) << "</title></rect>\n";
    }
    if (chart.asArea && !chart.area.empty()) {
        // A single polygon has no element per lap, so data-laps carries the count.
        svg << "<polygon class=\"lap-area\" data-laps=\"" << std::to_string(chart.bars.size()) << "\" fill=\""
            << barColour << "\" points=\"";
        Points(svg, chart.area);
        svg << "\"/>\n";
    }
    // The compared run beside the record's bars, or as an outline over its
    // area.
    const std::string comparedColour = Hex(palette.compared);
    for (const ChartBar& b : chart.comparedBars) {
        if (chart.asArea)
            break;
        svg << "<rect class=\"lap compare\" x=\"" << b.x << "\" y=\"" << b.top << "\" width=\"" << b.width
            << "\" height=\"" << b.height << "\" fill=\"" << comparedColour << "\"><title>Lap "
            << std::to_string(LapNumber(b.lap)) << ": " << TimeText(b.lap) << "</title></rect>\n";
    }
    if (chart.asArea && !chart.comparedArea.empty()) {
        svg << "<polygon class=\"lap-area compare\" data-laps=\"" << std::to_string(chart.comparedBars.size())
            << "\" fill=\"none\" stroke=\"" << comparedColour << "\" stroke-width=\"1.5\" points=\"";
        Points(svg, chart.comparedArea);
        svg << "\"/>\n";
    }

    // Each mark is a closed triangle. Its bar indexes chart.bars, which must therefore be filled
    // for the area form too, though no bars are drawn then.
    for (const ChartMark& m : chart.marks) {
        const char* name = MarkName(m.kind);
        svg << "<path class=\"mark " << name << "\" data-bar=\"" << std::to_string(m.bar) << "\" d=\"M" << m.tip.x
            << "," << m.tip.y << " L" << m.left.x << "," << m.left.y << " L" << m.right.x << "," << m.right.y
            << " Z\" fill=\"" << Hex(palette.Of(m.kind)) << "\"><title>" << name << ": "
            << TimeText(chart.bars[m.bar].lap) << "</title></path>\n";
    }

    // Tests whether there is an average, not its value, so a line at y 0 is still drawn.
    if (chart.averageY) {
        const double y = *chart.averageY;
        svg << "<line class=\"average\" x1=\"0\" y1=\"" << y << "\" x2=\"" << w << "\" y2=\"" << y << "\" stroke=\""
            << averageColour << "\" stroke-width=\"1.5\"" << Dash(ChartLine::Average) << "/>\n";
        svg << "<text class=\"average-label\" x=\"" << w - 2 << "\" y=\"" << y - 3 << "\" text-anchor=\"end\" fill=\""
            << averageColour << "\">" << LineStyle(ChartLine::Average).keyText << " " << AverageText(chart)
            << "</text>\n";
    }

    if (chart.comparedAverageY) {
        const double y = *chart.comparedAverageY;
        svg << "<line class=\"average compare\" x1=\"0\" y1=\"" << y << "\" x2=\"" << w << "\" y2=\"" << y
            << "\" stroke=\"" << comparedColour << "\" stroke-width=\"1.5\"" << Dash(ChartLine::ComparedAverage)
            << "/>\n";
    }

    if (!chart.splits.empty()) {
        svg << "<polyline class=\"splits\" fill=\"none\" stroke=\"" << splitColour << "\" stroke-width=\"1.5\""
            << Dash(ChartLine::Splits) << " points=\"";
        Points(svg, chart.splits);
        svg << "\"/>\n";
    }
    if (!chart.comparedSplits.empty()) {
        svg << "<polyline class=\"splits compare\" fill=\"none\" stroke=\"" << comparedColour
            << "\" stroke-width=\"1.5\"" << Dash(ChartLine::ComparedSplits) << " points=\"";
        Points(svg, chart.comparedSplits);
        svg << "\"/>\n";
    }
    // Both split series share this axis and scale, so either one is enough to bring it in.
    if (!chart.splits.empty() || !chart.comparedSplits.empty()) {
        svg << "<line class=\"axis right\" x1=\"" << w << "\" y1=\"0\" x2=\"" << w << "\" y2=\"" << h
            << "\" stroke=\"" << splitColour << "\"/>\n";
        Axis(svg, chart.splitScale, w, true);
    }

    svg << "<line class=\"axis left\" x1=\"0\" y1=\"0\" x2=\"0\" y2=\"" << h << "\" stroke=\"" << kAxisColour
        << "\"/>\n";
    svg << "<line class=\"axis bottom\" x1=\"0\" y1=\"" << h << "\" x2=\"" << w << "\" y2=\"" << h << "\" stroke=\""
        << kAxisColour << "\"/>\n";
    Axis(svg, chart.lapScale, 0, false);
    for (const ChartLabel& l : chart.lapLabels) {
        svg << "<text class=\"lap-label\" x=\"" << l.x << "\" y=\"" << h + 14 << "\" text-anchor=\"middle\">"
            << XmlEscape(l.text) << "</text>\n";
    }
    if (key != nullptr) {
        // Above the plot: a swatch and a name for each run on the left, the
        // difference on the right.
        const double y = -8;
        double x = 0;
        for (const auto& [label, colour] : {std::pair{RunKeyText(key->record, key->recordDate), barColour},
                                            {RunKeyText(key->compared, key->comparedDate), comparedColour}}) {
            svg << "<rect class=\"key\" x=\"" << x << "\" y=\"" << y - 9 << "\" width=\"10\" height=\"10\" fill=\""
                << colour << "\"/>\n";
            svg << "<text class=\"key\" x=\"" << x + 14 << "\" y=\"" << y << "\">" << XmlEscape(label) << "</text>\n";
            // Text width is estimated, not measured: 14 to the name, 6.5 per byte, then a gap of
            // 16. A 20-byte label moves the next swatch 160 along.
            x += 14 + 6.5 * double(label.size()) + 16;
        }
        const std::string difference = DifferenceLine(chart, key->record, key->compared);
        if (!difference.empty()) {
            svg << "<text class=\"difference\" x=\"" << w << "\" y=\"" << y << "\" text-anchor=\"end\">"
                << XmlEscape(difference) << "</text>\n";
        }
    }
    if (!chart.message.empty()) {
        svg << "<text class=\"message\" x=\"" << w / 2 << "\" y=\"" << h / 2 << "\" text-anchor=\"middle\" font-size=\"16\">"
            << XmlEscape(chart.message) << "</text>\n";
    }
    svg << "</g>\n</svg>\n";
    // The move is explicit because out is a member of a local, which a plain return would copy.
    return std::move(svg.out);
}

// A null compared gives the chart of one run, and comparedNumber is then not read.
std::string RecordChartSvg(const TimingRecord& record, std::size_t number, double width, double height,
                           const TimingRecord* compared, std::size_t comparedNumber)
{
    ChartMargins margins;
    ChartKey key;
    std::string title = ListedRecordName(record.header, number) + "  " + DateText(record.header);
    if (compared != nullptr) {
        // Must precede MakeLapChart, since the plot's height is what the margins leave.
        margins.top += 16;  // the key's line
        key = {ListedRecordName(record.header, number), ListedRecordName(compared->header, comparedNumber),
               DateText(record.header), DateText(compared->header)};
        title = RunKeyText(key.record, key.recordDate) + " vs " + RunKeyText(key.compared, key.comparedDate);
    }
    // Clamped so that a page smaller than its margins gives a plot of size 0, not a negative one.
    const LapChart chart = MakeLapChart(record, std::max(0.0, width - margins.left - margins.right),
                                        std::max(0.0, height - margins.top - margins.bottom), {}, compared);
    return ChartSvg(chart, title, width, height, margins, compared != nullptr ? &key : nullptr);
}

}  // namespace vt
