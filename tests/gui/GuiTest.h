// Support for the window tests: dialogs answered by wx's modal-dialog hook
// with failures reported to GoogleTest, a pumped event loop, and a fixture
// that brings the one window of the program back to a plain state.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include <wx/button.h>
#include <wx/image.h>
#include <wx/evtloop.h>
#include <wx/filedlg.h>
#include <wx/listctrl.h>
#include <wx/menu.h>
#include <wx/msgdlg.h>
#ifdef __WXGTK__
#include <wx/generic/msgdlgg.h>
#endif
#include <wx/testing.h>

#include "TestSupport.h"
#include "app/MainFrame.h"
#include "app/VT4410App.h"
#include "app/VT4410Doc.h"
#include "view/CVT4410View.h"
#include "view/LapChartCtrl.h"
#include "view/LapListCtrl.h"
#include "view/RecordBox.h"
#include "view/RunChoiceDialog.h"

// GoogleTest shows wxString values as text.
inline void PrintTo(const wxString& s, std::ostream* os) { *os << '"' << s.utf8_string() << '"'; }

namespace guitest {

// Runs the event loop until `done` holds or the time is up.
bool PumpUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout = std::chrono::seconds(10));
// Runs an event loop as the program's own runs, pending events only when
// it is idle, until `done` holds or the time is up.
bool RunLoopUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout = std::chrono::seconds(10));
// Runs the event loop for a while.
void Pump(std::chrono::milliseconds duration);

// Whether files dropped from the desktop's file manager reach the window.
bool AcceptsDroppedFiles(wxWindow& window);

#ifndef __WXMSW__
// What the screen shows of a window's inside right now (wine's read-back of
// a window holds no text, so pictures are looked at on GTK).
wxImage OnScreen(wxWindow& window);
// Pixels in `area` much darker than a list's background: the strokes of its
// text.
int DarkPixels(const wxImage& image, const wxRect& area);
#endif

// Failures of the dialog expectations go to GoogleTest, not to an assert box.
class GuiTestHook : public wxTestingModalHook {
public:
    GuiTestHook(const char* file, int line, const char* func)
        : wxTestingModalHook(file, line, func), m_file(file), m_line(line)
    {
    }

protected:
    void ReportFailure(const wxString& msg) override { ADD_FAILURE_AT(m_file, m_line) << msg.utf8_string(); }

private:
    const char* m_file;
    int m_line;
};

// The id ShowModal returns for an answer given as wxYES, wxNO, wxCANCEL or wxOK.
inline int AnswerId(int answer)
{
    switch (answer) {
    case wxYES: return wxID_YES;
    case wxNO: return wxID_NO;
    case wxCANCEL: return wxID_CANCEL;
    case wxOK: return wxID_OK;
    default: return answer;
    }
}

// The buttons each of the program's questions and messages offers.
inline long ButtonsFor(const wxString& message)
{
    if ((message.StartsWith("Delete ") && message.EndsWith(" record?")) || message == "OK to Disconnect?" ||
        message.Contains("Do you want to replace it?") || message.Contains(" that no other record file holds. Replace it") ||
        (message.StartsWith("Remove the ") && message.EndsWith(" already saved?")))
        return wxYES_NO;
    if (message.StartsWith("Save changes to "))
        return wxYES_NO | wxCANCEL;
    return wxOK;  // "Data corrupted", "Buffer full", "Cannot Open for writing", file errors
}

// A message box with this text, caption and icon (and the buttons its text
// calls for), answered with `answer`.
class ExpectMessage : public wxExpectModalBase<wxMessageDialogBase, ExpectMessage> {
public:
    ExpectMessage(const wxString& message, const wxString& caption, int answer, long icon = wxICON_WARNING,
                  const wxString& extended = wxString())
        : m_message(message), m_caption(caption), m_icon(icon), m_answer(AnswerId(answer)), m_extended(extended)
    {
    }
    // The same, and the box's default button must be No (a copy, since the
    // dialog macro keeps only the temporaries it is given).
    ExpectMessage NoIsDefault() const
    {
        ExpectMessage copy = *this;
        copy.m_noDefault = true;
        return copy;
    }
    // The same, running `during` while the box is up, before it is answered.
    ExpectMessage During(std::function<void()> during) const
    {
        ExpectMessage copy = *this;
        copy.m_during = std::move(during);
        return copy;
    }

protected:
    int OnInvoked(wxMessageDialogBase* dialog) const override
    {
#ifdef __WXGTK__
        EXPECT_NE(dynamic_cast<wxGenericMessageDialog*>(dialog), nullptr)
            << "GTK's own box draws no icon: \"" << m_message << "\"";
#endif
        EXPECT_EQ(dialog->GetMessage(), m_message);
        EXPECT_EQ(dialog->GetCaption(), m_caption);
        EXPECT_TRUE(dialog->GetMessageDialogStyle() & m_icon) << "icon of \"" << m_message << "\"";
        EXPECT_EQ(dialog->GetMessageDialogStyle() & (wxOK | wxYES_NO | wxCANCEL), ButtonsFor(m_message))
            << "buttons of \"" << m_message << "\"";
        if (!m_extended.empty()) {
            EXPECT_EQ(dialog->GetExtendedMessage(), m_extended);
        }
        if (m_noDefault) {
            EXPECT_TRUE(dialog->GetMessageDialogStyle() & wxNO_DEFAULT) << "No is the default of \"" << m_message << "\"";
        }
        if (m_during)
            m_during();
        return m_answer;
    }

private:
    wxString m_message;
    wxString m_caption;
    long m_icon;
    int m_answer;
    wxString m_extended;
    bool m_noDefault = false;
    std::function<void()> m_during;
};

// A save or open dialog that proposes `name` in `folder` and is answered
// with `path` (an empty path cancels it).
class ExpectFileDialog : public wxExpectModalBase<wxFileDialog, ExpectFileDialog> {
public:
    ExpectFileDialog(const wxString& folder, const wxString& name, const wxString& path)
        : m_folder(folder), m_name(name), m_path(path)
    {
    }

protected:
    int OnInvoked(wxFileDialog* dialog) const override
    {
        if (!m_folder.empty()) {
            EXPECT_EQ(dialog->GetDirectory(), m_folder);
        }
        EXPECT_EQ(dialog->GetFilename(), m_name);
        if (m_path.empty())
            return wxID_CANCEL;
        dialog->SetPath(m_path);
        // GTK's chooser takes a new folder in the background: let it settle,
        // as it has long done when a person clicks OK.
        EXPECT_TRUE(PumpUntil([&] { return dialog->GetPath() == m_path; }, std::chrono::seconds(5))) << m_path;
        return wxID_OK;
    }

private:
    wxString m_folder, m_name, m_path;
};

// Any dialog with this title; `check` looks inside it.
class ExpectDialog : public wxExpectModalBase<wxDialog, ExpectDialog> {
public:
    ExpectDialog(const wxString& title, std::function<void(wxDialog&)> check = nullptr)
        : m_title(title), m_check(std::move(check))
    {
    }

protected:
    int OnInvoked(wxDialog* dialog) const override
    {
        EXPECT_EQ(dialog->GetTitle(), m_title);
        if (m_check)
            m_check(*dialog);
        return wxID_OK;
    }

private:
    wxString m_title;
    std::function<void(wxDialog&)> m_check;
};

// The choice of a run offering exactly `choices`, answered by choosing the
// one at `choose` (-1 cancels it).
class ExpectChoice : public wxExpectModalBase<vt::RunChoiceDialog, ExpectChoice> {
public:
    ExpectChoice(std::vector<wxString> choices, int choose) : m_choices(std::move(choices)), m_choose(choose) {}

protected:
    int OnInvoked(vt::RunChoiceDialog* dialog) const override
    {
        std::vector<wxString> shown;
        for (std::size_t i = 0; i < dialog->Count(); ++i)
            shown.push_back(dialog->Text(i));
        EXPECT_EQ(shown, m_choices);
        EXPECT_EQ(dialog->Selection(), 0) << "the first is chosen";
        if (m_choose < 0)
            return wxID_CANCEL;
        dialog->SetSelection(m_choose);
        return wxID_OK;
    }

private:
    std::vector<wxString> m_choices;
    int m_choose;
};

using Row = std::array<std::string, 4>;

class WindowTest : public testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    CVT4410App& App() { return wxGetApp(); }
    CMainFrame& Frame() { return *App().MainFrame(); }
    CVT4410Doc& Doc() { return *App().Document(); }
    CVT4410View& View() { return *App().View(); }
    // The form's controls, as the tests look at them.
    const vt::RecordForm::Controls& Form() { return View().Form().ControlsForTests(); }
    vt::DownloadController& Download() { return App().Download(); }

    // A simulated timer, unplugged, that the program now talks to.
    vt::SimulatedTimer& UseSimulator();

    // Sends a command as a menu or a key would.
    void Command(int id);
    bool IsEnabled(int id);
    wxString StatusText(int pane = 0);

    // A new document holding `records`, given to it the way a download
    // gives them, and drawn.
    void ShowRecords(const vt::RecordList& records);
    // A record file in the test's folder; its path.
    std::string WriteFile(const std::string& name, const vt::RecordList& records);
    // File > Open, answering the dialog with `path`.
    void Open(const std::string& path);
    // The user picks a record in the Record box.
    void ChooseRecord(int index);

    std::vector<std::string> RecordNames();
    std::vector<Row> Rows();
    long SelectedRow();
    std::string Text(wxTextCtrl* box);

    vt::test::TempDir m_dir;
    std::string m_defaultFolder;  // the default record folder of this test, and its one library folder
};

}  // namespace guitest

// Every wxTEST_DIALOG reports through GoogleTest.
#undef wxTEST_DIALOG_HOOK_CLASS
#define wxTEST_DIALOG_HOOK_CLASS guitest::GuiTestHook
