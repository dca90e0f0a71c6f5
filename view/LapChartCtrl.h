// The lap-time chart of the record on show, drawn from the document's
// records with the toolkit's vector drawing, in the system's colours and the
// chart's palette for their background. It keeps an index into the list
// rather than a record: a download may move the records in memory while it
// grows them.
#pragma once

#include <cstddef>
#include <optional>
#include <vector>

#include <wx/bitmap.h>
#include <wx/geometry.h>
#include <wx/window.h>

#include "data/LapChart.h"
#include "data/RecordList.h"

class wxDC;
class wxGraphicsContext;

namespace vt {

class LapChartCtrl : public wxWindow {
public:
    explicit LapChartCtrl(wxWindow* parent);

    // Shows record `index` of `records` (none: a null list or -1) from the
    // next RecordChanged on; `name` names it while comparing ("MCH-0003";
    // the key adds its date).
    void SetRecord(const vt::RecordList* records, long index, const wxString& name = wxString());

    // Draws `run` beside the record on show, named `name`, until
    // StopComparing; a copy, so that it stays whatever becomes of its file.
    void Compare(vt::TimingRecord run, const wxString& name);
    void StopComparing();
    bool IsComparing() const { return m_compared.has_value(); }
    const vt::TimingRecord* ComparedRun() const { return m_compared ? &m_compared->run : nullptr; }
    // "Over 12 laps: −3.21 (MCH-0003 faster)" while comparing, else empty.
    wxString DifferenceText();
    // The shown record, or which one is shown, has changed: drawn anew.
    void RecordChanged();

    // The chart as a picture of `size` pixels, as it is drawn on screen but
    // without the pointer's lap.
    wxBitmap RenderBitmap(const wxSize& size);

    // Where the plot area lies in the window, and the geometry drawn in it.
    wxRect2DDouble PlotArea();
    const vt::LapChart& Chart();
    // What the chart says in place of a plot: while no record is on show,
    // or when it is too low for a plot to be read; else empty.
    wxString Prompt() const;
    // The words for an empty window (the view says what is true then).
    void SetPrompt(const wxString& prompt);
    // The height the chart needs for a readable plot, comparing included:
    // below it, it says it needs more room in place of a squashed plot.
    int LeastHeight() const;

    // "Lap 12: 0:01'02.34" while the pointer is over a lap, else empty;
    // comparing, "Lap 12: 0:01'02.34 vs 0:01'03.00 (−0.66)".
    wxString HoverText() const;

private:
    struct Layout {
        wxRect2DDouble plot;
        vt::LapChart chart;
    };
    Layout& CurrentLayout();
    Layout MakeLayout(const wxSize& size) const;
    wxString PromptFor(const wxSize& size) const;
    // The shapes go through the graphics context; the texts are drawn after
    // them by the device context itself, with the system's own text
    // drawing, which every platform has (GDI+ under wine draws no text with
    // a font that is not TrueType).
    struct Text {
        wxString text;
        double x, y;
        wxColour colour;
    };
    // Takes `shapes`, a graphics context made on `dc`.
    void Paint(wxDC& dc, wxGraphicsContext* shapes, const wxSize& size, const Layout& layout, bool withHover) const;
    std::vector<Text> Draw(wxGraphicsContext& gc, const wxSize& size, const Layout& layout, bool withHover) const;
    // The parts of a drawing, in the order Draw draws them: each draws its
    // shapes on the scene's graphics context and adds its texts to it.
    struct Scene;
    void DrawGrid(Scene& scene) const;      // the grid lines and the lap scale on the left
    void DrawLaps(Scene& scene) const;      // the bars, or their area, and the pointer's lap
    void DrawMarks(Scene& scene) const;     // above the fastest and the slowest
    void DrawAverage(Scene& scene) const;
    void DrawSplits(Scene& scene) const;    // their line and dots, and their scale on the right
    void DrawAxes(Scene& scene) const;      // and the lap numbers below
    void DrawMessage(Scene& scene) const;   // "No laps"
    void DrawCompared(Scene& scene) const;  // the compared run's bars or area, average and splits
    void DrawHeader(Scene& scene) const;    // the pointer's lap or the average, and the key
    void DrawComparedKey(Scene& scene) const;  // both runs' names, and the difference under them
    void DrawTexts(wxDC& dc, const std::vector<Text>& texts) const;
    double TextWidth(const wxString& text) const;  // in the window's font
    const vt::TimingRecord* Record() const;
    // A length in pixels independent of the resolution, in this window's.
    double Dip(double length) const;

    void OnPaint(wxPaintEvent& event);
    void OnSize(wxSizeEvent& event);
    void OnMotion(wxMouseEvent& event);
    void OnLeave(wxMouseEvent& event);
    void OnColoursChanged(wxSysColourChangedEvent& event);

    const vt::RecordList* m_records = nullptr;
    long m_index = -1;
    wxString m_name;
    wxString m_prompt;
    struct Compared {
        vt::TimingRecord run;
        wxString name;
    };
    std::optional<Compared> m_compared;
    std::optional<Layout> m_layout;  // empty when it must be made anew
    wxSize m_layoutSize;
    std::optional<std::size_t> m_hover;  // the bar under the pointer
};

}  // namespace vt
