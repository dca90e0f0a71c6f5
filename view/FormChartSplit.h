// The form above and the lap chart below, with a sash between them. The
// form never gets less than its fitting height, the chart never less than
// it needs to be read; the room beyond both is shared between them by the
// sash's place, which the user sets by dragging it and which holds as the
// window is resized.
#pragma once

#include <functional>

#include <wx/splitter.h>

namespace vt {

class FormChartSplit : public wxSplitterWindow {
public:
    explicit FormChartSplit(wxWindow* parent);

    // The panes, once made with this window for their parent.
    void SetPanes(wxWindow* form, wxWindow* chart);
    // Shows the chart below the form, or the form alone.
    void ShowChart(bool show);
    bool ChartShown() const { return IsSplit(); }

    // The heights the panes may not go below.
    void SetLeast(int form, int chart);
    // The share of the room beyond both least heights that goes to the form
    // (0 to 1), and who is told when the user drags the sash.
    void SetShare(double share);
    double Share() const { return m_share; }
    void SetShareWatch(std::function<void(double)> watch) { m_shareWatch = std::move(watch); }
    // The sash's place for `height` of this window, as the share gives it.
    int SashFor(int height) const;

private:
    void Place();
    void OnSize(wxSizeEvent& event);
    void OnSashChanging(wxSplitterEvent& event);
    void OnSashChanged(wxSplitterEvent& event);

    wxWindow* m_form = nullptr;
    wxWindow* m_chart = nullptr;
    int m_leastForm = 0, m_leastChart = 0;
    double m_share = 0.5;
    std::function<void(double)> m_shareWatch;
};

}  // namespace vt
