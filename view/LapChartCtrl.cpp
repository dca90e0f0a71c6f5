#include "view/LapChartCtrl.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

#include <wx/dcbuffer.h>
#include <wx/dcmemory.h>
#include <wx/graphics.h>
#include <wx/settings.h>

#include "view/Utf8.h"

namespace vt {

namespace {

// The chart's colours: the window's own background and text, and series
// colours that keep their contrast on a light or a dark background.
struct Look {
    wxColour background, text, axis, grid, bar, hover, fastest, slowest, average, split;
};

wxColour Mix(const wxColour& a, const wxColour& b, double share)
{
    auto part = [share](unsigned char x, unsigned char y) {
        return static_cast<unsigned char>(std::lround(x * (1 - share) + y * share));
    };
    return wxColour(part(a.Red(), b.Red()), part(a.Green(), b.Green()), part(a.Blue(), b.Blue()));
}

Look CurrentLook()
{
    Look look;
    look.background = wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOW);
    look.text = wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOWTEXT);
    look.axis = Mix(look.background, look.text, 0.6);
    look.grid = Mix(look.background, look.text, 0.15);
    if (wxSystemSettings::GetAppearance().IsUsingDarkBackground()) {
        look.bar = wxColour(0x6f, 0xa3, 0xdc);
        look.hover = wxColour(0xa8, 0xcb, 0xf0);
        look.fastest = wxColour(0x5c, 0xc8, 0x6f);
        look.slowest = wxColour(0xef, 0x6b, 0x61);
        look.average = wxColour(0xf5, 0xb0, 0x3c);
        look.split = wxColour(0xc0, 0x9a, 0xe6);
    } else {
        look.bar = wxColour(0x4a, 0x7f, 0xb5);
        look.hover = wxColour(0x2a, 0x55, 0x85);
        look.fastest = wxColour(0x2e, 0x9e, 0x44);
        look.slowest = wxColour(0xc8, 0x34, 0x2b);
        look.average = wxColour(0xe0, 0x8a, 0x00);
        look.split = wxColour(0x7b, 0x4f, 0xa6);
    }
    return look;
}

void FillTriangle(wxGraphicsContext& gc, double cx, double tip, double half, const wxColour& colour)
{
    wxGraphicsPath path = gc.CreatePath();
    path.MoveToPoint(cx, tip);
    path.AddLineToPoint(cx - half, tip - 1.75 * half);
    path.AddLineToPoint(cx + half, tip - 1.75 * half);
    path.CloseSubpath();
    gc.SetPen(wxNullPen);
    gc.SetBrush(wxBrush(colour));
    gc.FillPath(path);
}

wxString HoverLine(const vt::ChartBar& bar)
{
    return wxString::Format("Lap %u: %s", vt::LapNumber(bar.lap), vt::FromUtf8(vt::TimeText(bar.lap)));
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

void LapChartCtrl::SetRecord(const vt::RecordList* records, long index)
{
    m_records = records;
    m_index = index;
    m_hover.reset();
    m_layout.reset();
}

void LapChartCtrl::RecordChanged()
{
    m_layout.reset();
    if (IsShown())
        Refresh();
}

double LapChartCtrl::Dip(double length) const
{
    // Where pixels are not independent of the resolution, as many as 100
    // independent ones make.
    return length * double(FromDIP(100)) / 100.0;
}

const vt::TimingRecord* LapChartCtrl::Record() const
{
    if (m_records == nullptr || m_index < 0 || std::size_t(m_index) >= m_records->Count())
        return nullptr;
    return &m_records->At(std::size_t(m_index));
}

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
    const double top = std::ceil(line + 2 * gap), bottom = std::ceil(line + gap);
    vt::LapChartOptions options;
    options.labelCharWidth = width("0");
    options.labelGap = width("0");
    options.minTickSpacing = line + Dip(2);
    options.minBarWidth = Dip(2);
    const vt::TimingRecord empty;
    const vt::TimingRecord* record = Record();
    for (int pass = 0; pass < 2; ++pass) {
        layout.plot = wxRect2DDouble(left, top, std::max(0.0, size.x - left - right),
                                     std::max(0.0, size.y - top - bottom));
        layout.chart =
            vt::MakeLapChart(record ? *record : empty, layout.plot.m_width, layout.plot.m_height, options);
        double widest = 0, widestSplit = 0;
        for (const vt::ChartTick& t : layout.chart.lapScale.ticks)
            widest = std::max(widest, width(t.text));
        for (const vt::ChartTick& t : layout.chart.splitScale.ticks)
            widestSplit = std::max(widestSplit, width(t.text));
        const double newLeft = std::ceil(widest + 2 * gap);
        const double newRight = layout.chart.splits.empty() ? Dip(12) : std::ceil(widestSplit + 2 * gap);
        if (newLeft == left && newRight == right)
            break;
        left = newLeft;
        right = newRight;
    }
    return layout;
}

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

wxString LapChartCtrl::HoverText() const
{
    if (!m_hover || !m_layout || *m_hover >= m_layout->chart.bars.size())
        return wxString();
    return HoverLine(m_layout->chart.bars[*m_hover]);
}

std::vector<LapChartCtrl::Text> LapChartCtrl::Draw(wxGraphicsContext& gc, const wxSize& size, const Layout& layout,
                                                     bool withHover) const
{
    const Look look = CurrentLook();
    const vt::LapChart& chart = layout.chart;
    const double px = layout.plot.m_x, py = layout.plot.m_y;
    const double w = chart.width, h = chart.height;
    const double gap = Dip(6);
    const double line = GetTextExtent("0").y;
    std::vector<Text> texts;
    auto width = [this](const wxString& text) { return double(GetTextExtent(text).x); };

    gc.SetPen(wxNullPen);
    gc.SetBrush(wxBrush(look.background));
    gc.DrawRectangle(0, 0, size.x, size.y);

    const vt::TimingRecord* record = Record();
    if (record == nullptr)
        return texts;

    // Grid and the lap scale on the left.
    for (const vt::ChartTick& t : chart.lapScale.ticks) {
        const double y = std::round(py + t.y) + 0.5;
        gc.SetPen(wxPen(look.grid, 1));
        gc.StrokeLine(px, y, px + w, y);
        const wxString text = vt::FromUtf8(t.text);
        texts.push_back({text, px - gap - width(text), y - line / 2, look.axis});
    }

    // The laps: bars, or one area when they are too many to tell apart.
    const bool marks = chart.fastest && chart.slowest && *chart.fastest != *chart.slowest;
    // The pointer's bar, or the bars' count for none.
    const std::size_t hover = withHover && m_hover ? *m_hover : chart.bars.size();
    if (chart.asArea && !chart.area.empty()) {
        wxGraphicsPath area = gc.CreatePath();
        area.MoveToPoint(px + chart.area.front().x, py + chart.area.front().y);
        for (std::size_t i = 1; i < chart.area.size(); ++i)
            area.AddLineToPoint(px + chart.area[i].x, py + chart.area[i].y);
        area.CloseSubpath();
        gc.SetPen(wxNullPen);
        gc.SetBrush(wxBrush(look.bar));
        gc.FillPath(area);
        if (hover < chart.bars.size()) {
            const vt::ChartBar& b = chart.bars[hover];
            const double x = std::round(px + b.x + b.width / 2) + 0.5;
            gc.SetPen(wxPen(look.hover, 1));
            gc.StrokeLine(x, py, x, py + h);
        }
    } else {
        gc.SetPen(wxNullPen);
        for (std::size_t i = 0; i < chart.bars.size(); ++i) {
            const vt::ChartBar& b = chart.bars[i];
            wxColour colour = look.bar;
            if (hover == i)
                colour = look.hover;
            else if (marks && i == *chart.fastest)
                colour = look.fastest;
            else if (marks && i == *chart.slowest)
                colour = look.slowest;
            gc.SetBrush(wxBrush(colour));
            gc.DrawRectangle(px + b.x, py + b.top, b.width, b.height);
        }
    }
    if (marks) {
        const double half = Dip(4);
        for (const auto& [index, colour] : {std::pair{*chart.fastest, look.fastest}, {*chart.slowest, look.slowest}}) {
            const vt::ChartBar& b = chart.bars[index];
            FillTriangle(gc, px + b.x + b.width / 2, py + b.top - Dip(2), half, colour);
        }
    }

    if (chart.averageY) {
        const double y = py + *chart.averageY;
        gc.SetPen(gc.CreatePen(wxGraphicsPenInfo(look.average).Width(Dip(1.5)).Style(wxPENSTYLE_SHORT_DASH)));
        gc.StrokeLine(px, y, px + w, y);
    }

    if (!chart.splits.empty()) {
        wxGraphicsPath path = gc.CreatePath();
        path.MoveToPoint(px + chart.splits.front().x, py + chart.splits.front().y);
        for (std::size_t i = 1; i < chart.splits.size(); ++i)
            path.AddLineToPoint(px + chart.splits[i].x, py + chart.splits[i].y);
        gc.SetPen(gc.CreatePen(wxGraphicsPenInfo(look.split).Width(Dip(1.5))));
        gc.SetBrush(wxNullBrush);
        gc.StrokePath(path);
        // Dots while there is room for them.
        if (double(chart.splits.size()) * Dip(8) <= w) {
            gc.SetPen(wxNullPen);
            gc.SetBrush(wxBrush(look.split));
            const double r = Dip(2.5);
            for (const vt::ChartPoint& p : chart.splits)
                gc.DrawEllipse(px + p.x - r, py + p.y - r, 2 * r, 2 * r);
        }
        for (const vt::ChartTick& t : chart.splitScale.ticks)
            texts.push_back({vt::FromUtf8(t.text), px + w + gap, std::round(py + t.y) - line / 2, look.split});
    }

    // Axes, and the lap numbers below.
    gc.SetPen(wxPen(look.axis, 1));
    const double left = std::round(px) - 0.5, bottom = std::round(py + h) + 0.5;
    gc.StrokeLine(left, py, left, bottom);
    gc.StrokeLine(left, bottom, px + w, bottom);
    for (const vt::ChartLabel& l : chart.lapLabels) {
        const wxString text = vt::FromUtf8(l.text);
        texts.push_back({text, px + l.x - width(text) / 2, py + h + gap / 2, look.text});
    }
    if (!chart.message.empty()) {
        const wxString text = vt::FromUtf8(chart.message);
        texts.push_back({text, px + (w - width(text)) / 2, py + (h - line) / 2, look.text});
    }

    // The header: the pointer's lap or the average on the left, the key on
    // the right.
    const double headerY = gap;
    wxString header;
    if (hover < chart.bars.size())
        header = HoverLine(chart.bars[hover]);
    else if (chart.averageY)
        header = "Average: " + vt::FromUtf8(vt::AverageText(chart));
    texts.push_back({header, px, headerY, look.text});

    struct Key {
        const char* text;
        wxColour colour;
        bool line;
    };
    std::vector<Key> keys;
    if (marks) {
        keys.push_back({"fastest", look.fastest, false});
        keys.push_back({"slowest", look.slowest, false});
    }
    if (chart.averageY)
        keys.push_back({"average", look.average, true});
    if (!chart.splits.empty())
        keys.push_back({"split", look.split, true});
    const double swatch = Dip(10);
    double x = px + w;
    for (auto k = keys.rbegin(); k != keys.rend(); ++k) {
        x -= width(k->text);
        texts.push_back({k->text, x, headerY, look.text});
        x -= gap / 2 + swatch;
        if (k->line) {
            gc.SetPen(gc.CreatePen(wxGraphicsPenInfo(k->colour).Width(Dip(2))));
            gc.StrokeLine(x, headerY + line / 2, x + swatch, headerY + line / 2);
        } else {
            gc.SetPen(wxNullPen);
            gc.SetBrush(wxBrush(k->colour));
            gc.DrawRectangle(x, headerY + (line - swatch) / 2, swatch, swatch);
        }
        x -= 2 * gap;
    }
    return texts;
}

void LapChartCtrl::DrawTexts(wxDC& dc, const std::vector<Text>& texts) const
{
    dc.SetFont(GetFont());
    dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
    for (const Text& t : texts) {
        dc.SetTextForeground(t.colour);
        dc.DrawText(t.text, wxRound(t.x), wxRound(t.y));
    }
}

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
    wxBitmap bitmap(size, 24);
    wxMemoryDC dc(bitmap);
    Paint(dc, wxGraphicsContext::Create(dc), size, MakeLayout(size), false);
    dc.SelectObject(wxNullBitmap);
    return bitmap;
}

void LapChartCtrl::OnPaint(wxPaintEvent&)
{
    wxAutoBufferedPaintDC dc(this);
    Paint(dc, wxGraphicsContext::Create(dc), GetClientSize(), CurrentLayout(), true);
}

void LapChartCtrl::OnSize(wxSizeEvent& event)
{
    m_layout.reset();
    Refresh();
    event.Skip();
}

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
    if (m_hover) {
        m_hover.reset();
        Refresh();
    }
    event.Skip();
}

void LapChartCtrl::OnColoursChanged(wxSysColourChangedEvent& event)
{
    Refresh();
    event.Skip();
}

}  // namespace vt
