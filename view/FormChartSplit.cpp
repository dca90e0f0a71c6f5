/*
 * Keeps the sash at a stored share of the height left over once both panes have their least.
 * SashFor turns the share into a position and Place applies it whenever the window's size, the
 * least heights or the share change; OnSashChanged goes the other way, from a drag to a share.
 * SetPanes has to come before ShowChart, which does nothing without both panes.
 */
#include "view/FormChartSplit.h"

#include <algorithm>
#include <cmath>

namespace vt {

FormChartSplit::FormChartSplit(wxWindow* parent)
    : wxSplitterWindow(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxSP_LIVE_UPDATE | wxSP_NOBORDER)
{
    // The sash's place follows the share, not the toolkit's gravity.
    SetSashGravity(0);
    // Dragged to an edge, or double-clicked, the sash stays: the chart is
    // shown and hidden from the View menu.
    SetMinimumPaneSize(1);
    Bind(wxEVT_SIZE, &FormChartSplit::OnSize, this);
    Bind(wxEVT_SPLITTER_SASH_POS_CHANGING, &FormChartSplit::OnSashChanging, this);
    Bind(wxEVT_SPLITTER_SASH_POS_CHANGED, &FormChartSplit::OnSashChanged, this);
    Bind(wxEVT_SPLITTER_DOUBLECLICKED, [](wxSplitterEvent& event) { event.Veto(); });
    Bind(wxEVT_SPLITTER_UNSPLIT, [](wxSplitterEvent& event) { event.Veto(); });
}

void FormChartSplit::SetPanes(wxWindow* form, wxWindow* chart)
{
    m_form = form;
    m_chart = chart;
    Initialize(form);
}

void FormChartSplit::ShowChart(bool show)
{
    if (m_form == nullptr || m_chart == nullptr || show == IsSplit())
        return;
    // The sash is worked out here because Place does nothing until the window is split.
    if (show)
        SplitHorizontally(m_form, m_chart, SashFor(GetClientSize().y));
    else
        Unsplit(m_chart);
}

void FormChartSplit::SetLeast(int form, int chart)
{
    m_leastForm = form;
    m_leastChart = chart;
    Place();
}

void FormChartSplit::SetShare(double share)
{
    // NaN would pass through the clamp, so a share that is not finite becomes 0.5 first; 1.7
    // becomes 1.
    m_share = std::clamp(std::isfinite(share) ? share : 0.5, 0.0, 1.0);
    Place();
}

int FormChartSplit::SashFor(int height) const
{
    // Height 705, sash 5 and least heights 300 and 200 leave a room of 200; share 0.5 puts the
    // sash at 400. In a window too small for both, the room is 0 and the form keeps its least
    // height at the chart's expense.
    const int room = std::max(0, height - GetSashSize() - m_leastForm - m_leastChart);
    return m_leastForm + int(std::lround(m_share * room));
}

void FormChartSplit::Place()
{
    if (IsSplit() && GetSashPosition() != SashFor(GetClientSize().y))
        SetSashPosition(SashFor(GetClientSize().y));
}

void FormChartSplit::OnSize(wxSizeEvent& event)
{
    // Before the toolkit lays the panes out in the new size.
    Place();
    // Skipped so that the splitter's own size handling still runs.
    event.Skip();
}

void FormChartSplit::OnSashChanging(wxSplitterEvent& event)
{
    const int height = GetClientSize().y;
    // Never below m_leastForm, as std::clamp needs its upper bound to be no less than the lower.
    const int most = std::max(m_leastForm, height - GetSashSize() - m_leastChart);
    event.SetSashPosition(std::clamp(event.GetSashPosition(), m_leastForm, most));
}

void FormChartSplit::OnSashChanged(wxSplitterEvent& event)
{
    event.Skip();
    // The reverse of SashFor: with a room of 200 above a least form of 300, a sash at 350 gives
    // 0.25. Without room there is nothing to divide by, and the old share is kept for when the
    // window grows.
    const int room = GetClientSize().y - GetSashSize() - m_leastForm - m_leastChart;
    if (room <= 0)
        return;
    m_share = std::clamp(double(event.GetSashPosition() - m_leastForm) / room, 0.0, 1.0);
    if (m_shareWatch)
        m_shareWatch(m_share);
}

}  // namespace vt
