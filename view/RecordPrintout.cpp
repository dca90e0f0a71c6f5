#include "view/RecordPrintout.h"

#include <wx/dc.h>
#include <wx/docview.h>
#include <wx/log.h>
#include <wx/printdlg.h>

#include "app/Utf8.h"

namespace {

// Measures in the context's current font.
class DcMeasurer : public vt::PrintMeasurer {
public:
    explicit DcMeasurer(wxDC& dc) : m_dc(dc) {}
    vt::TextExtent Measure(const std::string& text) const override
    {
        wxCoord width = 0, height = 0;
        m_dc.GetTextExtent(FromUtf8(text), &width, &height);
        return {int(width), int(height)};
    }

private:
    wxDC& m_dc;
};

wxRect ToWxRect(const vt::PrintRect& r) { return wxRect(wxPoint(r.left, r.top), wxSize(r.right - r.left, r.bottom - r.top)); }

}  // namespace

CRecordPrintout::CRecordPrintout(const vt::RecordList& records, const wxString& title)
    : wxPrintout(title), m_records(records)
{
}

void CRecordPrintout::PrepareContext()
{
    wxDC* dc = GetDC();
    MapScreenSizeToPage();
    // A context with no font of its own (GTK's printing context, for one)
    // gets a plain sans-serif at 10 points.
    if (!dc->GetFont().IsOk())
        dc->SetFont(wxFontInfo(10).Family(wxFONTFAMILY_SWISS));
    dc->SetTextForeground(*wxBLACK);
    dc->SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
}

void CRecordPrintout::Prepare()
{
    PrepareContext();
    m_layout.Measure(DcMeasurer(*GetDC()));
    const wxRect page = GetLogicalPageRect();
    m_area = {page.GetLeft(), page.GetTop(), page.GetLeft() + page.GetWidth(), page.GetTop() + page.GetHeight()};
    m_pages = m_layout.CountPages(m_records, m_area);
}

void CRecordPrintout::OnPreparePrinting()
{
    if (GetDC() != nullptr)
        Prepare();
}

void CRecordPrintout::GetPageInfo(int* minPage, int* maxPage, int* pageFrom, int* pageTo)
{
    const int last = m_pages > 0 ? m_pages : 1;
    *minPage = 1;
    *maxPage = last;
    *pageFrom = 1;
    *pageTo = last;
}

bool CRecordPrintout::HasPage(int page) { return page >= 1 && page <= (m_pages > 0 ? m_pages : 1); }

bool CRecordPrintout::OnPrintPage(int page)
{
    wxDC* dc = GetDC();
    if (dc == nullptr)
        return false;
    if (m_pages == 0)
        Prepare();
    else
        PrepareContext();

    for (const vt::PrintItem& item : m_layout.LayOutPage(m_records, m_area, page).items) {
        const wxString text = FromUtf8(item.text);
        const wxRect rect = ToWxRect(item.rect);
        const wxCoord width = dc->GetTextExtent(text).x;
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

bool CRecordPreview::Print(bool)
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
    wxPrintout* forPrinting = view.OnCreatePrintout();
    if (shown == nullptr) {
        delete forPrinting;
        return nullptr;
    }
    wxPrintDialogData dialogData(printData);
    auto* preview = new CRecordPreview(shown, forPrinting, &dialogData);
    if (!preview->IsOk()) {
        delete preview;
        wxLogError("Print preview creation failed.");
        return nullptr;
    }
    auto* frame = new wxPreviewFrame(preview, parent, "Print Preview");
    frame->Centre(wxBOTH);
    frame->Initialize();
    frame->Show(true);
    return frame;
}
