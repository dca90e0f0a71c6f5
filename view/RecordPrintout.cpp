/*
 * Draws a fixed set of records page by page and shows them in a preview window. Prepare sets up
 * the device context, measures with it, then counts the pages; the measurements, the area, the
 * page marks and the count are kept, and each later page draws from them. The context itself is
 * set up again for each page. ShowRecordPreview makes the two printouts a preview needs, hands
 * them over to it and places its frame on the screen.
 */
#include "view/RecordPrintout.h"

#include <algorithm>

#include <wx/dc.h>
#include <wx/display.h>
#include <wx/docview.h>
#include <wx/log.h>
#include <wx/printdlg.h>

#include "view/Utf8.h"

namespace vt {

namespace {

// Measures in the context's current font.
class DcMeasurer : public vt::PrintMeasurer {
public:
    explicit DcMeasurer(wxDC& dc) : m_dc(dc) {}
    vt::TextExtent Measure(const std::string& text) const override
    {
        wxCoord width = 0, height = 0;
        m_dc.GetTextExtent(vt::FromUtf8(text), &width, &height);
        return {int(width), int(height)};
    }

private:
    wxDC& m_dc;
};

// The right and bottom edges of a PrintRect lie just outside it: left 10 and right 110 give a
// width of 100.
wxRect ToWxRect(const vt::PrintRect& r) { return wxRect(wxPoint(r.left, r.top), wxSize(r.right - r.left, r.bottom - r.top)); }

}  // namespace

RecordPrintout::RecordPrintout(const vt::RecordList& records, const wxString& title,
                                 const wxPageSetupDialogData& pageSetup)
    : RecordPrintout(std::make_shared<const vt::RecordList>(records), title, pageSetup)
{
}

RecordPrintout::RecordPrintout(std::shared_ptr<const vt::RecordList> records, const wxString& title,
                                 const wxPageSetupDialogData& pageSetup)
    : wxPrintout(title), m_records(std::move(records)), m_pageSetup(pageSetup)
{
}

// Shares the records but not the layout: the twin starts with a page count of 0 and measures for
// itself. The caller owns it.
RecordPrintout* RecordPrintout::Twin() const { return new RecordPrintout(m_records, GetTitle(), m_pageSetup); }

void RecordPrintout::PrepareContext()
{
    wxDC* dc = GetDC();
    MapScreenSizeToPageMargins(m_pageSetup);
    // The layout counts from 0, 0: the top left corner inside the margins.
    const wxRect inside = GetLogicalPageMarginsRect(m_pageSetup);
    OffsetLogicalOrigin(inside.GetLeft(), inside.GetTop());
    // A context with no font of its own (GTK's printing context, for one)
    // gets a plain sans-serif at 10 points.
    if (!dc->GetFont().IsOk())
        dc->SetFont(wxFontInfo(10).Family(wxFONTFAMILY_SWISS));
    dc->SetTextForeground(*wxBLACK);
    dc->SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
}

void RecordPrintout::Prepare()
{
    PrepareContext();
    // Must follow PrepareContext, since text sizes depend on the font and scale set there.
    m_layout.Measure(DcMeasurer(*GetDC()));
    const wxRect inside = GetLogicalPageMarginsRect(m_pageSetup);
    // Left plus width, not GetRight(), which is one less.
    m_area = {inside.GetLeft(), inside.GetTop(), inside.GetLeft() + inside.GetWidth(),
              inside.GetTop() + inside.GetHeight()};
    // Fills m_marks too; they hold for these records and this area, so the three change together.
    m_pages = m_layout.CountPages(*m_records, m_area, &m_marks);
}

void RecordPrintout::OnPreparePrinting()
{
    if (GetDC() != nullptr)
        Prepare();
}

void RecordPrintout::GetPageInfo(int* minPage, int* maxPage, int* pageFrom, int* pageTo)
{
    // Until the layout is done, one page is claimed, so that page 1 gets asked for and OnPrintPage
    // can do the layout then.
    const int last = m_pages > 0 ? m_pages : 1;
    *minPage = 1;
    *maxPage = last;
    *pageFrom = 1;
    *pageTo = last;
}

bool RecordPrintout::HasPage(int page) { return page >= 1 && page <= (m_pages > 0 ? m_pages : 1); }

bool RecordPrintout::OnPrintPage(int page)
{
    wxDC* dc = GetDC();
    if (dc == nullptr)
        return false;
    if (m_pages == 0)
        Prepare();
    else
        PrepareContext();

    for (const vt::PrintItem& item : m_layout.LayOutPage(*m_records, m_area, page, &m_marks).items) {
        const wxString text = vt::FromUtf8(item.text);
        const wxRect rect = ToWxRect(item.rect);
        const wxCoord width = dc->GetTextExtent(text).x;
        // In a column from 100, 50 wide, a text of 30 starts at 120 when right-aligned and at 110
        // when centred. A text of 70 starts at 80 or 90, left of the column, so the clipper cuts
        // off its beginning.
        wxCoord x = rect.GetLeft();
        if (item.align == vt::PrintAlign::Right)
            x = rect.GetLeft() + rect.GetWidth() - width;
        else if (item.align == vt::PrintAlign::Centre)
            x = rect.GetLeft() + (rect.GetWidth() - width) / 2;
        // A text wider than its column stays inside it, as a cell does.
        wxDCClipper clip(*dc, rect);
        dc->DrawText(text, x, rect.GetTop());
    }
    return true;
}

bool RecordPreview::Print(bool)
{
    // Closing from inside the button's handler would delete this preview
    // under its own feet: close once the handler has returned.
    if (wxFrame* frame = GetFrame())
        frame->CallAfter([frame] { frame->Close(); });
    return false;
}

wxPreviewFrame* ShowRecordPreview(wxView& view, wxWindow* parent, const wxPrintData& printData)
{
    wxPrintout* shown = view.OnCreatePrintout();
    // Both of one copy of the records: a copy costs an allocation a run.
    auto* records = dynamic_cast<RecordPrintout*>(shown);
    // A printout of another type, or null, has no twin, so the view is asked a second time.
    wxPrintout* forPrinting = records != nullptr ? records->Twin() : view.OnCreatePrintout();
    if (shown == nullptr) {
        delete forPrinting;
        return nullptr;
    }
    wxPrintDialogData dialogData(printData);
    auto* preview = new RecordPreview(shown, forPrinting, &dialogData);
    if (!preview->IsOk()) {
        // The preview owns both printouts and deletes them with itself.
        delete preview;
        wxLogError("Print preview creation failed.");
        return nullptr;
    }
    auto* frame = new wxPreviewFrame(preview, parent, "Print Preview");
    frame->Initialize();
    // Wholly on the screen that holds the main window, over it.
    const int screen = parent != nullptr ? wxDisplay::GetFromWindow(parent) : wxNOT_FOUND;
    const wxRect area = wxDisplay(screen == wxNOT_FOUND ? 0u : unsigned(screen)).GetClientArea();
    wxRect place = frame->GetRect();
    wxSize size = place.GetSize();
    // No larger than the screen's area, which also keeps the lower bound of each clamp below from
    // passing the upper one.
    size.DecTo(area.GetSize());
    place.SetSize(size);
    place = place.CenterIn(parent != nullptr ? parent->GetScreenRect() : area);
    // With an area from 0 to 1919 and a frame 800 wide, the left edge may go up to 1120.
    place.SetPosition(wxPoint(std::clamp(place.GetLeft(), area.GetLeft(), area.GetRight() + 1 - place.GetWidth()),
                              std::clamp(place.GetTop(), area.GetTop(), area.GetBottom() + 1 - place.GetHeight())));
    frame->SetSize(place);
    frame->Show(true);
    return frame;
}

}  // namespace vt
