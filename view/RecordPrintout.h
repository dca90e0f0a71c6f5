// The record printout: draws the pages that vt::PrintLayout lays out, and
// the print preview that shows them.
#pragma once

#include <memory>

#include <wx/cmndata.h>
#include <wx/print.h>

#include "data/RecordList.h"
#include "data/PrintLayout.h"

class wxPreviewFrame;
class wxView;

namespace vt {

class RecordPrintout : public wxPrintout {
public:
    // Works on a copy of the records, so that a download arriving while the
    // preview is open cannot move the pages under it. The pages are laid
    // out inside the page set-up's margins, never outside the printable area.
    RecordPrintout(const vt::RecordList& records, const wxString& title, const wxPageSetupDialogData& pageSetup);
    // A second printout of the same copy (the preview wants one to show and
    // one for printing).
    RecordPrintout* Twin() const;

    // Measures the context and lays the material out once, so that the page
    // count is known before the first page is asked for.
    void OnPreparePrinting() override;
    void GetPageInfo(int* minPage, int* maxPage, int* pageFrom, int* pageTo) override;
    bool HasPage(int page) override;
    // Lays `page` out again, from the layout's nearest mark before it, and
    // draws it, so pages can be asked for in any order and any number of
    // times.
    bool OnPrintPage(int page) override;

    int PageCount() const { return m_pages; }
    const vt::PrintRect& Area() const { return m_area; }
    const vt::PrintLayout& Layout() const { return m_layout; }

private:
    // One page of the printout is the page at screen size, whatever the
    // zoom or the printer's resolution, with its origin at the top left of
    // the margins; a context without a font of its own gets Sans 10.
    void PrepareContext();
    void Prepare();

    RecordPrintout(std::shared_ptr<const vt::RecordList> records, const wxString& title,
                    const wxPageSetupDialogData& pageSetup);

    std::shared_ptr<const vt::RecordList> m_records;
    wxPageSetupDialogData m_pageSetup;
    vt::PrintLayout m_layout;
    vt::PrintLayout::PageMarks m_marks;
    vt::PrintRect m_area;
    int m_pages = 0;  // 0 until laid out
};

// The preview's own Print button closes the preview and prints nothing:
// the program has no printing of its own, and asking a printer-less system
// to print would never return.
class RecordPreview : public wxPrintPreview {
public:
    using wxPrintPreview::wxPrintPreview;
    bool Print(bool interactive) override;
};

// Opens the print preview of the view's printout in a frame of its own over
// `parent`. Null when the preview cannot be made (it says why).
wxPreviewFrame* ShowRecordPreview(wxView& view, wxWindow* parent, const wxPrintData& printData);

}  // namespace vt
