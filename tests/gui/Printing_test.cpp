// Print preview of the records: the pages it offers, what a page looks like,
// and the print commands that print nothing.
#include "GuiTest.h"

#include <cstdlib>

#ifdef __WXMSW__
#include <wx/xrc/xmlres.h>
#include <wx/msw/printwin.h>
#else
#include <wx/gtk/print.h>
#endif
#include <wx/display.h>
#include <wx/image.h>
#include <wx/printdlg.h>

#include "data/RecordFile.h"
#include "view/RecordPrintout.h"

namespace guitest {
namespace {

vt::RecordList Sample(const char* name)
{
    vt::RecordList records;
    std::string message;
    EXPECT_TRUE(vt::LoadRecordFile(std::string(VT_SOURCE_DIR) + "/samples/" + name, records, message)) << message;
    return records;
}

// Both sample sessions three times over: several pages.
vt::RecordList ManyRecords()
{
    std::vector<vt::TimingRecord> all;
    for (int i = 0; i < 3; ++i)
        for (const char* name : {"Track-2024-03-15.VTD", "Road-2024-03-22.VTD"}) {
            const vt::RecordList sample = Sample(name);
            all.insert(all.end(), sample.Records().begin(), sample.Records().end());
        }
    vt::RecordList records;
    records.Assign(std::move(all));
    return records;
}

#ifdef __WXMSW__
using PlatformPreview = wxWindowsPrintPreview;
#else
using PlatformPreview = wxGtkPrintPreview;
#endif

// A preview that renders single pages at screen size into bitmaps, as the
// preview window does at 100 %.
class PagePreview : public PlatformPreview {
public:
    explicit PagePreview(CVT4410View& view) : PlatformPreview(view.OnCreatePrintout(), nullptr) {}

    wxImage Render(int page)
    {
        wxBitmap bitmap(int(m_pageWidth * m_previewScaleX), int(m_pageHeight * m_previewScaleY), 24);
        EXPECT_TRUE(RenderPageIntoBitmap(bitmap, page)) << page;
        return bitmap.ConvertToImage();
    }
    vt::RecordPrintout& Printout() { return *static_cast<vt::RecordPrintout*>(GetPrintout()); }
};

bool IsInk(const wxImage& image, int x, int y)
{
    return image.GetRed(x, y) + image.GetGreen(x, y) + image.GetBlue(x, y) < 3 * 160;
}

// The smallest rectangle holding every dark pixel; empty for a blank page.
wxRect InkBounds(const wxImage& image)
{
    wxRect bounds;
    for (int y = 0; y < image.GetHeight(); ++y)
        for (int x = 0; x < image.GetWidth(); ++x)
            if (IsInk(image, x, y))
                bounds = bounds.IsEmpty() ? wxRect(x, y, 1, 1) : bounds.Union(wxRect(x, y, 1, 1));
    return bounds;
}

bool SamePixels(const wxImage& a, const wxImage& b)
{
    return a.GetSize() == b.GetSize() &&
           std::equal(a.GetData(), a.GetData() + 3 * a.GetWidth() * a.GetHeight(), b.GetData());
}

wxPreviewFrame* OpenPreviewFrame()
{
    for (wxWindow* window : wxTopLevelWindows)
        if (auto* frame = dynamic_cast<wxPreviewFrame*>(window); frame != nullptr && !frame->IsBeingDeleted())
            return frame;
    return nullptr;
}

class PrintingTest : public WindowTest {
protected:
    void TearDown() override
    {
        if (wxPreviewFrame* frame = OpenPreviewFrame()) {
            frame->Close();
            PumpUntil([] { return OpenPreviewFrame() == nullptr; });
        }
        WindowTest::TearDown();
    }

    void Show(const vt::RecordList& records) { ShowRecords(records); }

    // Opens File > Print Preview and waits for its first page.
    wxPrintPreviewBase* Preview()
    {
        Command(wxID_PREVIEW);
        wxPreviewFrame* frame = OpenPreviewFrame();
        EXPECT_NE(frame, nullptr);
        if (frame == nullptr)
            return nullptr;
        wxPrintPreviewBase* preview = frame->GetControlBar()->GetPrintPreview();
        auto* printout = dynamic_cast<vt::RecordPrintout*>(preview->GetPrintout());
        EXPECT_NE(printout, nullptr);
        EXPECT_TRUE(PumpUntil([&] { return printout != nullptr && printout->PageCount() > 0 && frame->IsShown(); }));
        // Wholly on the screen that holds the main window.
        const int screen = wxDisplay::GetFromWindow(&Frame());
        const wxRect area = wxDisplay(screen == wxNOT_FOUND ? 0u : unsigned(screen)).GetClientArea();
        EXPECT_TRUE(area.Contains(frame->GetScreenRect())) << frame->GetScreenRect().x << "," << frame->GetScreenRect().y;
        return preview;
    }
};

TEST_F(PrintingTest, PreviewOffersExactlyThePagesOfTheMaterial)
{
    // Manual procedure: open a record file, choose File > Print Preview,
    // step to the last page; it holds the end of the last record, and there
    // is no page after it.
    struct Case {
        const char* what;
        vt::RecordList records;
        bool severalPages;
    } cases[] = {
        {"an empty document", vt::RecordList(), false},
        {"both sessions three times", ManyRecords(), true},
    };
    for (const Case& c : cases) {
        Show(c.records);
        wxPrintPreviewBase* preview = Preview();
        ASSERT_NE(preview, nullptr) << c.what;
        const int pages = preview->GetMaxPage();
        EXPECT_EQ(preview->GetMinPage(), 1) << c.what;
        EXPECT_EQ(pages > 1, c.severalPages) << c.what << ": " << pages << " pages";
        ASSERT_LE(pages, 20) << c.what << ": the count must be the material's, not open-ended";
        OpenPreviewFrame()->Close();
        ASSERT_TRUE(PumpUntil([] { return OpenPreviewFrame() == nullptr; }));

        // Every page offered carries material, the empty document's one
        // page excepted, and a last page left blank because the empty line
        // after the last record no longer fitted on the page before, which
        // is then full to its bottom.
        PagePreview pagePreview(View());
        wxRect previousInk;
        for (int page = 1; page <= pages; ++page) {
            const wxRect ink = InkBounds(pagePreview.Render(page));
            if (page == pages && page > 1 && ink.IsEmpty()) {
                const vt::RecordPrintout& printout = pagePreview.Printout();
                EXPECT_GT(previousInk.GetBottom(), printout.Area().bottom - 3 * printout.Layout().LineHeight())
                    << c.what << ": a blank last page follows a full one";
            } else {
                EXPECT_EQ(ink.IsEmpty(), c.records.Empty()) << c.what << " page " << page;
            }
            previousInk = ink;
        }
        EXPECT_EQ(pagePreview.GetMaxPage(), pages) << c.what;
    }
}

TEST_F(PrintingTest, PageIsTheSameWhenVisitedAgain)
{
    Show(ManyRecords());
    PagePreview preview(View());
    const wxImage first = preview.Render(1);
    const wxImage second = preview.Render(2);
    const wxImage firstAgain = preview.Render(1);
    ASSERT_GE(preview.GetMaxPage(), 2);
    EXPECT_TRUE(SamePixels(first, firstAgain));
    EXPECT_FALSE(SamePixels(first, second));
    EXPECT_TRUE(SamePixels(second, preview.Render(2)));
}

TEST_F(PrintingTest, PageStartsAtTheTopLeftAndIsFourColumnsWide)
{
    Show(Sample("Track-2024-03-15.VTD"));
    PagePreview preview(View());
    const wxImage page = preview.Render(1);
    // Set VT_PREVIEW_PNG to keep the page for a look.
    if (const char* png = std::getenv("VT_PREVIEW_PNG")) {
        EXPECT_TRUE(page.SaveFile(png, wxBITMAP_TYPE_PNG)) << png;
    }

    // Layout units are screen pixels at 100 %, which these bitmaps are.
    const vt::RecordPrintout& printout = preview.Printout();
    const int lineHeight = printout.Layout().LineHeight();
    const int columnWidth = printout.Layout().ColumnWidth();
    ASSERT_GT(lineHeight, 0);
    ASSERT_GT(columnWidth, 0);
    // The page set-up's margins, in those pixels, from the paper's edge:
    // nothing touches it. The page drawn may begin at the printable area's
    // corner (Windows) rather than the paper's (GTK).
    const wxPageSetupDialogData& setup = App().DocManager()->GetPageSetupDialogData();
    const wxSize ppi = wxGetDisplayPPI();
    int printerX = 0, printerY = 0;
    printout.GetPPIPrinter(&printerX, &printerY);
    ASSERT_GT(printerX, 0);
    ASSERT_GT(printerY, 0);
    const wxRect paper = printout.GetPaperRectPixels();
    const int left = int(setup.GetMarginTopLeft().x * ppi.x / 25.4 + double(paper.x) * ppi.x / printerX);
    const int top = int(setup.GetMarginTopLeft().y * ppi.y / 25.4 + double(paper.y) * ppi.y / printerY);
    ASSERT_GT(left, 0);
    ASSERT_GT(top, 0);
    const wxRect ink = InkBounds(page);
    EXPECT_GE(ink.GetLeft(), left - 2) << "inside the left margin";
    EXPECT_LT(ink.GetLeft(), left + columnWidth / 10) << "the date line starts at the left margin";
    EXPECT_GE(ink.GetTop(), top - 2) << "inside the top margin";
    EXPECT_LT(ink.GetTop(), top + lineHeight) << "the first line is the page's first";
    EXPECT_LE(ink.GetRight(), left + 4 * columnWidth + 2) << "the table is four columns wide";
    EXPECT_GT(ink.GetRight(), left + 3 * columnWidth) << "the speeds sit in the fourth column";
}

TEST_F(PrintingTest, PrintCommandsPrintNothing)
{
    // Manual procedure: press Ctrl+P, choose File > Print; nothing happens.
    // Open the preview and press its Print button: the preview closes.
    Show(Sample("Track-2024-03-15.VTD"));
    const std::size_t windows = wxTopLevelWindows.size();
    Command(wxID_PRINT);
    Pump(std::chrono::milliseconds(50));
    EXPECT_EQ(wxTopLevelWindows.size(), windows);

    ASSERT_NE(Preview(), nullptr);
    wxPreviewFrame* frame = OpenPreviewFrame();
    wxWindow* print = frame->GetControlBar()->FindWindow(wxID_PREVIEW_PRINT);
    ASSERT_NE(print, nullptr) << "the preview has its Print button";
    wxCommandEvent click(wxEVT_BUTTON, wxID_PREVIEW_PRINT);
    click.SetEventObject(print);
    print->ProcessWindowEvent(click);
    EXPECT_TRUE(PumpUntil([] { return OpenPreviewFrame() == nullptr; }));
    EXPECT_TRUE(Frame().IsEnabled()) << "the main window takes input again";
}

// The toolkit's page set-up, cancelled.
class ExpectPageSetup : public wxExpectModalBase<wxPageSetupDialogBase, ExpectPageSetup> {
protected:
    int OnInvoked(wxPageSetupDialogBase*) const override { return wxID_CANCEL; }
};

TEST_F(PrintingTest, PrintSetupOpensThePageSetup)
{
    wxTEST_DIALOG(Command(wxID_PRINT_SETUP), ExpectPageSetup());
}

}  // namespace
}  // namespace guitest
