/*
 * Lays out, paints and hit-tests a chart of lap times in a window, optionally with a second run
 * compared beside the first. MakeLayout turns the shown record and a size into a plot rectangle
 * and chart geometry, and CurrentLayout caches the result for the window until the record, the
 * comparison or the size changes. Paint lets Draw put the shapes on a graphics context while it
 * collects the texts, then ends that context and draws the texts over them through the device
 * context. Mouse handlers look the pointer up in the same cached geometry and repaint when its lap
 * changes. RenderBitmap takes the same drawing path with a layout of its own, so it leaves the
 * window's cache alone.
 */
#include "view/LapChartCtrl.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <memory>
#include <string>
#include <utility>

#include <wx/dcbuffer.h>
#include <wx/dcmemory.h>
#include <wx/graphics.h>
#include <wx/settings.h>

#include "resources/Strings.h"
#include "view/Utf8.h"

namespace vt {

namespace {

// The least plot, in pixels at the usual resolution, whose laps and scale
// can still be read.
constexpr double kLeastPlotHeight = 120;

// The chart's colours: the window's own background and text, and the
// chart's series colours for that background.
struct Look {
    // Axis and grid are not system colours: CurrentLook mixes them from the background and the
    // text, so they keep their contrast on light and dark themes.
    wxColour background, text, axis, grid;
    // A reference, so the palette has to outlive the Look and the Scene that holds it.
    const vt::ChartPalette& series;
};

// Blends each channel on its own: share 0 gives `a`, share 1 gives `b`. From white to black at
// 0.15, a channel is 255 * 0.85 = 216.75, rounded to 217. A share outside 0 to 1 could leave the
// range of a byte.
wxColour Mix(const wxColour& a, const wxColour& b, double share)
{
    auto part = [share](unsigned char x, unsigned char y) {
        return static_cast<unsigned char>(std::lround(x * (1 - share) + y * share));
    };
    return wxColour(part(a.Red(), b.Red()), part(a.Green(), b.Green()), part(a.Blue(), b.Blue()));
}

// Read from the system for each drawing and not kept, so a change of theme needs no more than a
// repaint.
Look CurrentLook()
{
    const wxColour background = wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOW);
    const wxColour text = wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOWTEXT);
    const bool dark = wxSystemSettings::GetAppearance().IsUsingDarkBackground();
    return Look{background, text, Mix(background, text, 0.6), Mix(background, text, 0.15),
                vt::PaletteFor(dark ? vt::ChartBackground::Dark : vt::ChartBackground::Light)};
}

// Translates the dash the chart data names for a line into the toolkit's pen style. Solid leaves
// the switch and shares the final return, which also serves a value with no case here.
wxPenStyle PenStyle(vt::ChartLine line)
{
    switch (vt::LineStyle(line).screenDash) {
    case vt::ScreenDash::Short: return wxPENSTYLE_SHORT_DASH;
    case vt::ScreenDash::Long: return wxPENSTYLE_LONG_DASH;
    case vt::ScreenDash::Dot: return wxPENSTYLE_DOT;
    case vt::ScreenDash::Solid: break;
    }
    return wxPENSTYLE_SOLID;
}

// The text is put together in UTF-8 by the chart's data code, hence the conversion there and back.
wxString RunKey(const wxString& name, const vt::RecordHeader& header)
{
    return vt::FromUtf8(vt::RunKeyText(vt::ToUtf8(name), vt::DateText(header)));
}

wxColour Wx(vt::ChartColour c)
{
    return wxColour(c.red, c.green, c.blue);
}

// A path through `points`, placed at (px, py).
template <class Point>
wxGraphicsPath Polyline(wxGraphicsContext& gc, double px, double py, const std::vector<Point>& points)
{
    wxGraphicsPath path = gc.CreatePath();
    // An empty list has no front() to start from; the empty path returned strokes nothing.
    if (points.empty())
        return path;
    path.MoveToPoint(px + points.front().x, py + points.front().y);
    // Starts at 1 because the first point is where the path was moved to.
    for (std::size_t i = 1; i < points.size(); ++i)
        path.AddLineToPoint(px + points[i].x, py + points[i].y);
    return path;
}

}  // namespace

LapChartCtrl::LapChartCtrl(wxWindow* parent)
    : wxWindow(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxFULL_REPAINT_ON_RESIZE, "lapChart")
{
    // Painted whole, through a buffer: nothing flickers while a download
    // redraws it.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    Bind(wxEVT_PAINT, &LapChartCtrl::OnPaint, this);
    Bind(wxEVT_SIZE, &LapChartCtrl::OnSize, this);
    Bind(wxEVT_MOTION, &LapChartCtrl::OnMotion, this);
    Bind(wxEVT_LEAVE_WINDOW, &LapChartCtrl::OnLeave, this);
    Bind(wxEVT_SYS_COLOUR_CHANGED, &LapChartCtrl::OnColoursChanged, this);
}

// Only stores the new choice and drops what was worked out for the old one; the repaint comes with
// the caller's RecordChanged. The list is kept by pointer, so it must stay alive until another
// list, or null, is set here.
void LapChartCtrl::SetRecord(const vt::RecordList* records, long index, const wxString& name)
{
    m_records = records;
    m_index = index;
    m_name = name;
    m_hover.reset();
    m_layout.reset();
}

// The pointer's lap is forgotten because the slots may differ with a second run in the chart.
// RecordChanged then drops the layout, which needs a taller top margin while comparing.
void LapChartCtrl::Compare(vt::TimingRecord run, const wxString& name)
{
    m_compared = Compared{std::move(run), name};
    m_hover.reset();
    RecordChanged();
}

void LapChartCtrl::StopComparing()
{
    if (!m_compared)
        return;
    m_compared.reset();
    m_hover.reset();
    RecordChanged();
}

wxString LapChartCtrl::Prompt() const { return PromptFor(GetClientSize()); }

// Takes the size as an argument because a bitmap may be higher or lower than the window. The
// record is tested first: without one, the prompt is the same at any height. With one, a layout is
// made just to learn the plot's height.
wxString LapChartCtrl::PromptFor(const wxSize& size) const
{
    if (Record() == nullptr)
        return m_prompt.empty() ? wxString::FromUTF8(res::kEmptyChartPrompt) : m_prompt;
    return MakeLayout(size).plot.m_height < Dip(kLeastPlotHeight) ? wxString::FromUTF8(res::kChartNeedsRoomPrompt)
                                                                   : wxString();
}

// The prompt shows only while there is no record, so a repaint is needed only then. An empty
// prompt brings back the built-in words.
void LapChartCtrl::SetPrompt(const wxString& prompt)
{
    if (prompt == m_prompt)
        return;
    m_prompt = prompt;
    if (Record() == nullptr)
        Refresh();
}

// Not const, since Chart() may have to make the cached layout first.
wxString LapChartCtrl::DifferenceText()
{
    if (!m_compared || Record() == nullptr)
        return wxString();
    return vt::FromUtf8(vt::DifferenceLine(Chart(), vt::ToUtf8(m_name), vt::ToUtf8(m_compared->name)));
}

// The layout is dropped even while the window is hidden, so that it is made from the new data when
// next needed; only the repaint is spared.
void LapChartCtrl::RecordChanged()
{
    m_layout.reset();
    if (IsShown())
        Refresh();
}

// Scaling by way of 100 keeps fractions: where FromDIP(100) is 150, Dip(2.5) is 3.75, while
// FromDIP itself works in whole pixels.
double LapChartCtrl::Dip(double length) const
{
    // Where pixels are not independent of the resolution, as many as 100
    // independent ones make.
    return length * double(FromDIP(100)) / 100.0;
}

// Looks the record up by index at each call and gives null for no list, a negative index or one
// past the end. Don't hold the pointer across a change to the list, which may move its records.
const vt::TimingRecord* LapChartCtrl::Record() const
{
    if (m_records == nullptr || m_index < 0 || std::size_t(m_index) >= m_records->Count())
        return nullptr;
    return &m_records->At(std::size_t(m_index));
}

int LapChartCtrl::LeastHeight() const
{
    // The lines above and below the plot, as MakeLayout keeps them, with the
    // two more of a comparison.
    const double line = GetTextExtent("0").y;
    const double gap = Dip(6);
    // The margins are rounded up separately, just as MakeLayout rounds them, so a window of this
    // height gets a plot of at least kLeastPlotHeight and not a fraction less. With a line of 15
    // and a gap of 6 it is 120 + 63 + 21 = 204.
    return int(std::ceil(Dip(kLeastPlotHeight) + std::ceil(3 * line + 3 * gap) + std::ceil(line + gap)));
}

// The margins depend on the scale texts, the texts on the scales, and the scales on the plot the
// margins leave. So a first pass guesses the margins and a second uses the measured ones. With a
// gap of 6, a widest lap text of 28 confirms the guess of 40, while one of 45 asks for 57 and a
// second pass. The second result stands even if its own texts would ask for other margins.
LapChartCtrl::Layout LapChartCtrl::MakeLayout(const wxSize& size) const
{
    // Measured with the window's own font metrics, which every platform
    // answers alike; a measuring graphics context may know no font.
    auto width = [this](const std::string& text) { return double(GetTextExtent(vt::FromUtf8(text)).x); };
    const double line = GetTextExtent("0").y;
    const double gap = Dip(6);
    Layout layout;
    // The header line above, the lap numbers below; the side margins are
    // made for the widest scale text once a first try has made the scales.
    double left = Dip(40), right = Dip(12);
    // Comparing, the runs' names and the difference take two more lines.
    const double top = std::ceil(line + 2 * gap + (m_compared ? 2 * line + gap : 0)), bottom = std::ceil(line + gap);
    vt::LapChartOptions options;
    options.labelCharWidth = width("0");
    options.labelGap = width("0");
    // Scale texts are one line high, so ticks need a little more than that between them to keep
    // the texts apart.
    options.minTickSpacing = line + Dip(2);
    options.minBarWidth = Dip(2);
    options.markHalfWidth = Dip(4);
    options.markGap = Dip(2);
    // Stands in when no record is shown, so that there is still a layout for PlotArea, Chart and
    // the mouse handlers to read.
    const vt::TimingRecord empty;
    const vt::TimingRecord* record = Record();
    for (int pass = 0; pass < 2; ++pass) {
        // Held at zero, since a window smaller than its margins would otherwise give a negative
        // plot.
        layout.plot = wxRect2DDouble(left, top, std::max(0.0, size.x - left - right),
                                     std::max(0.0, size.y - top - bottom));
        layout.chart = vt::MakeLapChart(record ? *record : empty, layout.plot.m_width, layout.plot.m_height, options,
                                        m_compared ? &m_compared->run : nullptr);
        double widest = 0, widestSplit = 0;
        for (const vt::ChartTick& t : layout.chart.lapScale.ticks)
            widest = std::max(widest, width(t.text));
        for (const vt::ChartTick& t : layout.chart.splitScale.ticks)
            widestSplit = std::max(widestSplit, width(t.text));
        const double newLeft = std::ceil(widest + 2 * gap);
        // The right margin must hold the split scale if either run has splits, not just the shown
        // one.
        const bool splits = !layout.chart.splits.empty() || !layout.chart.comparedSplits.empty();
        const double newRight = splits ? std::ceil(widestSplit + 2 * gap) : Dip(12);
        if (newLeft == left && newRight == right)
            break;
        left = newLeft;
        right = newRight;
    }
    return layout;
}

// Makes the layout only when it was dropped or the client size differs from the one it was made
// for. The reference returned is good only until the layout is next dropped or remade.
LapChartCtrl::Layout& LapChartCtrl::CurrentLayout()
{
    const wxSize size = GetClientSize();
    if (!m_layout || m_layoutSize != size) {
        m_layout = MakeLayout(size);
        m_layoutSize = size;
    }
    return *m_layout;
}

wxRect2DDouble LapChartCtrl::PlotArea() { return CurrentLayout().plot; }

const vt::LapChart& LapChartCtrl::Chart() { return CurrentLayout().chart; }

// Being const, it reads the cached layout without making one, so it is empty from the time a
// layout is dropped until something makes the next. The test against `slots` covers a pointer's
// lap left from a chart that had more of them.
wxString LapChartCtrl::HoverText() const
{
    if (!m_hover || !m_layout || *m_hover >= m_layout->chart.slots)
        return wxString();
    return vt::FromUtf8(vt::HoverAt(m_layout->chart, *m_hover).Text());
}

// What the parts of one drawing share.
struct LapChartCtrl::Scene {
    // This and `chart` are borrowed, so a Scene must not outlive the Draw call that makes it.
    wxGraphicsContext& gc;
    const Look look;
    const vt::LapChart& chart;
    double px, py;  // the plot's top left corner in the window
    double gap;
    double line;        // the height of a line of text
    std::size_t hover;  // the pointer's slot, or the slots' count for none
    std::vector<Text> texts;
};

// Draws the shapes at once and returns the texts with their places, for the caller to draw once
// the graphics context has ended.
std::vector<LapChartCtrl::Text> LapChartCtrl::Draw(wxGraphicsContext& gc, const wxSize& size, const Layout& layout,
                                                   bool withHover) const
{
    const vt::LapChart& chart = layout.chart;
    // The values follow the order of Scene's fields. When no pointer's lap is wanted, `hover`
    // becomes `slots`, one past the last, and each `hover < slots` test in the parts fails.
    Scene scene{gc,
                CurrentLook(),
                chart,
                layout.plot.m_x,
                layout.plot.m_y,
                Dip(6),
                double(GetTextExtent("0").y),
                withHover && m_hover ? *m_hover : chart.slots,
                {}};

    // With no pen the rectangle is filled without an outline.
    gc.SetPen(wxNullPen);
    gc.SetBrush(wxBrush(scene.look.background));
    gc.DrawRectangle(0, 0, size.x, size.y);
    // The same two conditions as in PromptFor, so the prompt is not empty here. Since this returns
    // early, the parts below can count on a record being shown.
    if (Record() == nullptr || layout.plot.m_height < Dip(kLeastPlotHeight)) {
        // An empty window says how runs come into it; one too low for a
        // plot to be read says so.
        const wxString prompt = PromptFor(size);
        const wxSize extent = GetTextExtent(prompt);
        // Centred by its measured size; a prompt wider than the window is cut equally at both
        // sides.
        return {{prompt, (size.x - extent.x) / 2.0, (size.y - extent.y) / 2.0, scene.look.text}};
    }

    // Room for the message, the header and four keys besides the scales'
    // and the labels' texts.
    scene.texts.reserve(chart.lapScale.ticks.size() + chart.splitScale.ticks.size() + chart.lapLabels.size() + 12);
    // Later parts cover earlier ones: the grid lies under the bars, and the lines for average and
    // splits lie over them.
    DrawGrid(scene);
    DrawLaps(scene);
    DrawCompared(scene);
    DrawMarks(scene);
    DrawAverage(scene);
    DrawSplits(scene);
    DrawAxes(scene);
    DrawMessage(scene);
    DrawHeader(scene);
    // A member of a local is not moved by a plain return, so without std::move the whole list
    // would be copied.
    return std::move(scene.texts);
}

// The font must be the one DrawTexts sets, or centred and right-aligned texts would miss their
// places.
double LapChartCtrl::TextWidth(const wxString& text) const
{
    return double(GetTextExtent(text).x);
}

void LapChartCtrl::DrawGrid(Scene& s) const
{
    s.gc.SetPen(wxPen(s.look.grid, 1));
    for (const vt::ChartTick& t : s.chart.lapScale.ticks) {
        // Half a pixel puts the one-pixel pen in the middle of a pixel row: 100.3 becomes 100.5
        // and fills row 100, where a line at 100 would blur over two rows.
        const double y = std::round(s.py + t.y) + 0.5;
        s.gc.StrokeLine(s.px, y, s.px + s.chart.width, y);
        const wxString text = vt::FromUtf8(t.text);
        s.texts.push_back({text, s.px - s.gap - TextWidth(text), y - s.line / 2, s.look.axis});
    }
}

void LapChartCtrl::DrawLaps(Scene& s) const
{
    const vt::LapChart& chart = s.chart;
    wxGraphicsContext& gc = s.gc;
    gc.SetPen(wxNullPen);
    if (!chart.asArea || chart.area.empty()) {
        // A new brush only where the colour changes: most bars share one.
        std::optional<vt::ChartColour> brush;
        for (std::size_t i = 0; i < chart.bars.size(); ++i) {
            const vt::ChartBar& b = chart.bars[i];
            const vt::ChartColour colour = i == s.hover ? s.look.series.hover : vt::BarColour(chart, i, s.look.series);
            // `brush` starts empty and so differs from any colour, which makes the first bar set
            // one.
            if (colour != brush) {
                gc.SetBrush(wxBrush(Wx(colour)));
                brush = colour;
            }
            gc.DrawRectangle(s.px + b.x, s.py + b.top, b.width, b.height);
        }
        return;
    }
    // Laps too many to tell apart: one area, and a line for the pointer's.
    wxGraphicsPath area = gc.CreatePath();
    area.MoveToPoint(s.px + chart.area.front().x, s.py + chart.area.front().y);
    for (std::size_t i = 1; i < chart.area.size(); ++i)
        area.AddLineToPoint(s.px + chart.area[i].x, s.py + chart.area[i].y);
    // Joins the last point to the first, so the area is a closed shape to fill.
    area.CloseSubpath();
    gc.SetBrush(wxBrush(Wx(s.look.series.bar)));
    gc.FillPath(area);
    if (s.hover < chart.slots) {
        // The middle of the pointer's slot: in a plot 600 wide with 300 slots, slot 10 lies at 600
        // * 10.5 / 300 = 21 from the left edge.
        const double x = std::round(s.px + chart.width * (double(s.hover) + 0.5) / double(chart.slots)) + 0.5;
        gc.SetPen(wxPen(Wx(s.look.series.hover), 1));
        gc.StrokeLine(x, s.py, x, s.py + chart.height);
    }
}

void LapChartCtrl::DrawMarks(Scene& s) const
{
    s.gc.SetPen(wxNullPen);
    for (const vt::ChartMark& m : s.chart.marks) {
        wxGraphicsPath path = s.gc.CreatePath();
        path.MoveToPoint(s.px + m.tip.x, s.py + m.tip.y);
        path.AddLineToPoint(s.px + m.left.x, s.py + m.left.y);
        path.AddLineToPoint(s.px + m.right.x, s.py + m.right.y);
        path.CloseSubpath();
        s.gc.SetBrush(wxBrush(Wx(s.look.series.Of(m.kind))));
        s.gc.FillPath(path);
    }
}

void LapChartCtrl::DrawAverage(Scene& s) const
{
    if (!s.chart.averageY)
        return;
    const double y = s.py + *s.chart.averageY;
    s.gc.SetPen(s.gc.CreatePen(
        wxGraphicsPenInfo(Wx(s.look.series.average)).Width(Dip(1.5)).Style(PenStyle(vt::ChartLine::Average))));
    s.gc.StrokeLine(s.px, y, s.px + s.chart.width, y);
}

void LapChartCtrl::DrawSplits(Scene& s) const
{
    const vt::LapChart& chart = s.chart;
    const wxColour colour = Wx(s.look.series.split);
    // The scale comes before the test for splits below, because it is also needed when only the
    // compared run has any.
    for (const vt::ChartTick& t : chart.splitScale.ticks)
        s.texts.push_back({vt::FromUtf8(t.text), s.px + chart.width + s.gap, std::round(s.py + t.y) - s.line / 2, colour});
    if (chart.splits.empty())
        return;
    wxGraphicsContext& gc = s.gc;
    gc.SetPen(gc.CreatePen(wxGraphicsPenInfo(colour).Width(Dip(1.5)).Style(PenStyle(vt::ChartLine::Splits))));
    gc.SetBrush(wxNullBrush);
    gc.StrokePath(Polyline(gc, s.px, s.py, chart.splits));
    // Dots while there is room for them.
    if (double(chart.splits.size()) * Dip(8) <= chart.width) {
        // At 8 for each dot, a plot 600 wide shows them for up to 75 splits; beyond that the line
        // stands alone.
        gc.SetPen(wxNullPen);
        gc.SetBrush(wxBrush(colour));
        const double r = Dip(2.5);
        for (const vt::ChartPoint& p : chart.splits)
            gc.DrawEllipse(s.px + p.x - r, s.py + p.y - r, 2 * r, 2 * r);
    }
}

// Everything of the second run shares one colour, so its average and splits are told apart by
// their dashes. An empty area skips only the outline; the two lines are still tried.
void LapChartCtrl::DrawCompared(Scene& s) const
{
    const vt::LapChart& chart = s.chart;
    if (!chart.comparing)
        return;
    wxGraphicsContext& gc = s.gc;
    const wxColour colour = Wx(s.look.series.compared);
    if (!chart.asArea) {
        gc.SetPen(wxNullPen);
        gc.SetBrush(wxBrush(colour));
        for (const vt::ChartBar& b : chart.comparedBars)
            gc.DrawRectangle(s.px + b.x, s.py + b.top, b.width, b.height);
    } else if (!chart.comparedArea.empty()) {
        // An outline over the record's area, which it would hide.
        gc.SetPen(gc.CreatePen(wxGraphicsPenInfo(colour).Width(Dip(1.5))));
        gc.SetBrush(wxNullBrush);
        gc.StrokePath(Polyline(gc, s.px, s.py, chart.comparedArea));
    }
    gc.SetBrush(wxNullBrush);
    if (chart.comparedAverageY) {
        const double y = s.py + *chart.comparedAverageY;
        gc.SetPen(
            gc.CreatePen(wxGraphicsPenInfo(colour).Width(Dip(1.5)).Style(PenStyle(vt::ChartLine::ComparedAverage))));
        gc.StrokeLine(s.px, y, s.px + chart.width, y);
    }
    if (!chart.comparedSplits.empty()) {
        gc.SetPen(
            gc.CreatePen(wxGraphicsPenInfo(colour).Width(Dip(1.5)).Style(PenStyle(vt::ChartLine::ComparedSplits))));
        gc.StrokePath(Polyline(gc, s.px, s.py, chart.comparedSplits));
    }
}

void LapChartCtrl::DrawAxes(Scene& s) const
{
    const double w = s.chart.width, h = s.chart.height;
    s.gc.SetPen(wxPen(s.look.axis, 1));
    // The axes run in the pixels just outside the plot, so they don't cover the first bar or the
    // bars' feet. With the plot's left at 57 and its bottom at 300, they fill column 56 and row
    // 300.
    const double left = std::round(s.px) - 0.5, bottom = std::round(s.py + h) + 0.5;
    s.gc.StrokeLine(left, s.py, left, bottom);
    s.gc.StrokeLine(left, bottom, s.px + w, bottom);
    for (const vt::ChartLabel& l : s.chart.lapLabels) {
        const wxString text = vt::FromUtf8(l.text);
        s.texts.push_back({text, s.px + l.x - TextWidth(text) / 2, s.py + h + s.gap / 2, s.look.text});
    }
}

void LapChartCtrl::DrawMessage(Scene& s) const
{
    if (s.chart.message.empty())
        return;
    const wxString text = vt::FromUtf8(s.chart.message);
    s.texts.push_back(
        {text, s.px + (s.chart.width - TextWidth(text)) / 2, s.py + (s.chart.height - s.line) / 2, s.look.text});
}

void LapChartCtrl::DrawHeader(Scene& s) const
{
    const vt::LapChart& chart = s.chart;
    // One gap above the header and, when not comparing, one below it make up the line and two gaps
    // of MakeLayout's top margin.
    const double y = s.gap;
    if (s.hover < chart.slots) {
        // The faster of two times in the fastest lap's colour.
        using Faster = vt::ChartHover::Faster;
        const vt::ChartHover hover = vt::HoverAt(chart, s.hover);
        const wxColour fastest = Wx(s.look.series.fastest);
        // Separate pieces because each may have its own colour. Drawn end to end, each moved on by
        // the measured width of the one before, they read as one line; empty pieces are skipped,
        // as are those for a comparison when there is none.
        const std::pair<std::string, wxColour> parts[] = {
            {hover.lap, s.look.text},
            {hover.record, hover.faster == Faster::Record ? fastest : s.look.text},
            {hover.compared.empty() ? "" : " vs ", s.look.text},
            {hover.compared, hover.faster == Faster::Compared ? fastest : s.look.text},
            {hover.difference, s.look.text},
        };
        double x = s.px;
        for (const auto& [text, colour] : parts) {
            if (text.empty())
                continue;
            const wxString part = vt::FromUtf8(text);
            s.texts.push_back({part, x, y, colour});
            x += TextWidth(part);
        }
    } else if (chart.averageY) {
        s.texts.push_back({"Average: " + vt::FromUtf8(vt::AverageText(chart)), s.px, y, s.look.text});
    }

    // The key, right-aligned: a square for the marks, a short line for the
    // lines.
    struct Key {
        const char* text = "";
        vt::ChartColour colour;
        bool line = false;
    };
    // The average and the splits may take two of the four places, which leaves two for marks.
    // Another kind of key needs a larger array and more room in Draw's reserve.
    Key keys[4];
    std::size_t count = 0;
    for (const vt::ChartMark& m : chart.marks)
        keys[count++] = {vt::MarkName(m.kind), s.look.series.Of(m.kind), false};
    if (chart.averageY)
        keys[count++] = {vt::LineStyle(vt::ChartLine::Average).keyText, s.look.series.average, true};
    if (!chart.splits.empty())
        keys[count++] = {vt::LineStyle(vt::ChartLine::Splits).keyText, s.look.series.split, true};
    const double swatch = Dip(10);
    double x = s.px + chart.width;
    // Goes from the last key to the first, as each is placed to the left of the one before, so
    // they read in the order they were added. From a right edge of 600, with a text of 50, a gap
    // of 6 and a swatch of 10, the text starts at 550, the swatch at 537, and the next key ends at
    // 525.
    for (std::size_t k = count; k-- > 0;) {
        x -= TextWidth(keys[k].text);
        s.texts.push_back({keys[k].text, x, y, s.look.text});
        x -= s.gap / 2 + swatch;
        if (keys[k].line) {
            s.gc.SetPen(s.gc.CreatePen(wxGraphicsPenInfo(Wx(keys[k].colour)).Width(Dip(2))));
            s.gc.StrokeLine(x, y + s.line / 2, x + swatch, y + s.line / 2);
        } else {
            s.gc.SetPen(wxNullPen);
            s.gc.SetBrush(wxBrush(Wx(keys[k].colour)));
            s.gc.DrawRectangle(x, y + (s.line - swatch) / 2, swatch, swatch);
        }
        x -= 2 * s.gap;
    }
    DrawComparedKey(s);
}

void LapChartCtrl::DrawComparedKey(Scene& s) const
{
    // Past this test Record() is used without a null check, which holds because Draw returns
    // before the header when no record is shown.
    if (!m_compared)
        return;
    const vt::LapChart& chart = s.chart;
    const double swatch = Dip(10);
    // The second of three header lines. With a line of 15 and a gap of 6 they start at 6, 24 and
    // 42, and the last ends at 57, which leaves one gap of the 63 that MakeLayout keeps while
    // comparing.
    double y = s.gap + s.line + s.gap / 2;
    double x = s.px + chart.width;
    // Each run by its name and date: "MCH-0003 16/3/24".
    const std::pair<wxString, vt::ChartColour> runs[] = {
        {RunKey(m_name, Record()->header), s.look.series.bar},
        {RunKey(m_compared->name, m_compared->run.header), s.look.series.compared}};
    for (std::size_t k = std::size(runs); k-- > 0;) {
        x -= TextWidth(runs[k].first);
        s.texts.push_back({runs[k].first, x, y, s.look.text});
        x -= s.gap / 2 + swatch;
        s.gc.SetPen(wxNullPen);
        s.gc.SetBrush(wxBrush(Wx(runs[k].second)));
        s.gc.DrawRectangle(x, y + (s.line - swatch) / 2, swatch, swatch);
        x -= 2 * s.gap;
    }
    const wxString difference =
        vt::FromUtf8(vt::DifferenceLine(chart, vt::ToUtf8(m_name), vt::ToUtf8(m_compared->name)));
    y += s.line + s.gap / 2;
    s.texts.push_back({difference, s.px + chart.width - TextWidth(difference), y, s.look.text});
}

void LapChartCtrl::DrawTexts(wxDC& dc, const std::vector<Text>& texts) const
{
    // The places were worked out with the window's font, which a device context need not have
    // selected.
    dc.SetFont(GetFont());
    // Without this the texts could paint a box of background over the shapes.
    dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
    for (const Text& t : texts) {
        dc.SetTextForeground(t.colour);
        dc.DrawText(t.text, wxRound(t.x), wxRound(t.y));
    }
}

// Owns `shapes` from the first line, so the context is deleted on every way out. If it is null,
// nothing is drawn.
void LapChartCtrl::Paint(wxDC& dc, wxGraphicsContext* shapes, const wxSize& size, const Layout& layout,
                          bool withHover) const
{
    std::unique_ptr<wxGraphicsContext> gc(shapes);
    if (!gc)
        return;
    const std::vector<Text> texts = Draw(*gc, size, layout, withHover);
    gc.reset();  // the shapes are on the device before the texts go over them
    DrawTexts(dc, texts);
}

wxBitmap LapChartCtrl::RenderBitmap(const wxSize& size)
{
    // 24 bits a pixel, so the picture has no alpha channel.
    wxBitmap bitmap(size, 24);
    wxMemoryDC dc(bitmap);
    Paint(dc, wxGraphicsContext::Create(dc), size, MakeLayout(size), false);
    // The bitmap is released from the device context before it is handed out, since it can't be
    // selected into another while this one holds it.
    dc.SelectObject(wxNullBitmap);
    return bitmap;
}

void LapChartCtrl::OnPaint(wxPaintEvent&)
{
    // This class relies on the wxBG_STYLE_PAINT set in the constructor.
    wxAutoBufferedPaintDC dc(this);
    Paint(dc, wxGraphicsContext::Create(dc), GetClientSize(), CurrentLayout(), true);
}

void LapChartCtrl::OnSize(wxSizeEvent& event)
{
    m_layout.reset();
    Refresh();
    // Skipped so that the toolkit's own handling of the event still runs; the other handlers do
    // the same.
    event.Skip();
}

// The pointer's place is made relative to the plot, as the chart's geometry is. Comparing the
// optionals also catches the pointer entering or leaving the laps, while moves within one lap cost
// no repaint.
void LapChartCtrl::OnMotion(wxMouseEvent& event)
{
    const Layout& layout = CurrentLayout();
    const auto hit = vt::LapAt(layout.chart, event.GetX() - layout.plot.m_x, event.GetY() - layout.plot.m_y);
    std::optional<std::size_t> hover;
    if (hit)
        hover = hit->bar;
    if (hover != m_hover) {
        m_hover = hover;
        Refresh();
    }
    event.Skip();
}

void LapChartCtrl::OnLeave(wxMouseEvent& event)
{
    // Tested first so that leaving the window causes no repaint when no lap was lit.
    if (m_hover) {
        m_hover.reset();
        Refresh();
    }
    event.Skip();
}

// The layout holds no colours and stays; the repaint reads the new ones through CurrentLook.
void LapChartCtrl::OnColoursChanged(wxSysColourChangedEvent& event)
{
    Refresh();
    event.Skip();
}

}  // namespace vt
