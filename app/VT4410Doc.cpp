#include "app/VT4410Doc.h"

#include <algorithm>

#include <wx/filename.h>
#include <wx/utils.h>
#include <wx/msgdlg.h>

#include "view/MessageDialog.h"
#include "view/FileDialogs.h"
#include "view/Utf8.h"
#include "data/FileSystem.h"
#include "data/LibraryFolders.h"
#include "data/RecordFile.h"
#include "data/ReplaceGuard.h"
#include "data/SavedRuns.h"
#include "resources/Strings.h"

wxIMPLEMENT_CLASS(CVT4410Doc, vt::RecordDocument);

wxBEGIN_EVENT_TABLE(CVT4410Doc, vt::RecordDocument)
    EVT_MENU(wxID_SAVE, CVT4410Doc::OnFileSave)
    EVT_MENU(wxID_SAVEAS, CVT4410Doc::OnFileSaveAs)
wxEND_EVENT_TABLE()

CVT4410Doc::CVT4410Doc(vt::Settings& settings) : m_settings(settings)
{
    Bind(wxEVT_THREAD, &CVT4410Doc::OnSavedRunAnswer, this);
    m_checker = std::make_unique<vt::SavedRunChecker>([this] { wxQueueEvent(this, new wxThreadEvent(wxEVT_THREAD)); });
}

// The checker goes first: it wakes this document until it is gone.
CVT4410Doc::~CVT4410Doc() { m_checker.reset(); }

void CVT4410Doc::OnFileSave(wxCommandEvent&) { Save(); }

void CVT4410Doc::OnFileSaveAs(wxCommandEvent&) { SaveAs(); }

bool CVT4410Doc::OnNewDocument()
{
    SetFilename(wxString());
    SetTitle(vt::res::kUntitled);
    Modify(false);
    SetDocumentSaved(false);
    m_records.Clear();
    m_deleted.Clear();
    ForgetMarks(false);
    ShowTitle();
    return true;
}

bool CVT4410Doc::OnOpenDocument(const wxString& path)
{
    vt::RecordList loaded;
    std::string message;
    if (!vt::LoadRecordFile(vt::ToUtf8(path), loaded, message)) {
        vt::MessageDialog(GetDocumentWindow(), vt::FromUtf8(message), vt::res::kAppTitle, wxOK | wxICON_WARNING).ShowModal();
        return false;
    }
    m_records = std::move(loaded);
    m_deleted.Clear();
    NameAfter(path, true);
    Modify(false);
    SetDocumentSaved(true);
    ForgetMarks(false);
    return true;
}

bool CVT4410Doc::MayReplace(const wxString& path)
{
    // Only a record file that is there and reads has runs to lose.
    if (!wxFileName::FileExists(path))
        return true;
    vt::RecordList replaced;
    std::string message;
    if (!vt::LoadRecordFile(vt::ToUtf8(path), replaced, message))
        return true;
    const vt::RecordList dropped = vt::RunsDroppedBy(replaced, m_records, m_deleted);
    if (dropped.Empty())
        return true;
    // The library's model names the other files that may hold the runs, and
    // the checker's thread reads them; before the library is read, it reads
    // the library folders itself. Files it cannot read in time hold none of
    // the runs, as far as this question goes, and a file the model does not
    // know of yet holds none either: the user is asked rather than a run lost.
    std::vector<bool> held;
    {
        wxBusyCursor busy;
        const std::string own = vt::ToUtf8(path);
        const std::optional<vt::RunCandidates> candidates = m_library ? m_library(dropped) : std::nullopt;
        const bool answered =
            m_checker != nullptr &&
            (candidates ? m_checker->HeldElsewhere(*candidates, own, dropped, kGuardPatience, held)
                        : m_checker->HeldElsewhere(m_settings.LibraryFolders(), own, dropped, kGuardPatience, held));
        if (!answered)
            held.assign(dropped.Count(), false);
    }
    const std::size_t lost = std::size_t(std::count(held.begin(), held.end(), false));
    if (lost == 0)
        return true;
    const std::string question =
        vt::OnlyHolderText(vt::ToUtf8(wxFileName(path).GetFullName()), lost) + ". " +
                                 (lost == 1 ? vt::res::kReplaceLosingRun : vt::res::kReplaceLosingRuns);
    vt::MessageDialog ask(GetDocumentWindow(), vt::FromUtf8(question), vt::res::kAppTitle,
                          wxYES_NO | wxNO_DEFAULT | wxICON_WARNING);
    return ask.ShowModal() == wxID_YES;
}

bool CVT4410Doc::OnSaveDocument(const wxString& path)
{
    // Nothing changes, the folder included, when the user keeps the file.
    if (!MayReplace(path))
        return false;
    // The folder moves first, whatever becomes of the write.
    m_settings.SetDefaultPath(vt::ParentFolder(vt::ToUtf8(path)));

    std::string message;
    if (!vt::SaveRecordFile(vt::ToUtf8(path), m_records, message)) {
        vt::MessageDialog(GetDocumentWindow(), vt::FromUtf8(message), vt::res::kAppTitle, wxOK | wxICON_WARNING).ShowModal();
        return false;
    }
    // The library keeps the runs saved wherever they went; the record folder
    // moves on with the next save. By name alone: the window never waits on
    // a folder.
    std::vector<std::string> library = m_settings.LibraryFolders();
    if (vt::AddLibraryFolder(library, vt::ParentFolder(vt::ToUtf8(path))))
        m_settings.SetLibraryFolders(std::move(library));
    NameAfter(path, true);
    Modify(false);
    SetDocumentSaved(true);
    // The library holds these runs now, maybe in a folder new to it: the
    // marks shown stay until the new ones are known.
    ForgetMarks(true);
    if (m_saveWatch)
        m_saveWatch(vt::ToUtf8(path));
    return true;
}

bool CVT4410Doc::Save()
{
    const wxString path = GetFilename();
    // An untitled document, a path set by SetPathName whose file does not exist yet, and a
    // read-only file all lead to the dialog.
    if (path.empty() || !wxFileName::FileExists(path) || !wxFileName::IsFileWritable(path))
        return SaveAs();
    return OnSaveDocument(path);
}

bool CVT4410Doc::SaveAs()
{
    // A download's path has no extension yet; an untitled document proposes
    // its title. Either way the default folder is where the dialog opens.
    // A name not yet on disk (a download's) becomes one that names no file
    // there: a second download of the same day must not offer the first
    // one's file to be written over.
    wxString proposed = GetFilename();
    if (proposed.empty())
        proposed = GetTitle() + vt::res::kFilterExtension;
    else if (!wxFileName::FileExists(proposed))
        proposed = vt::FromUtf8(vt::FreeFileName(vt::ToUtf8(proposed), vt::res::kFilterExtension));
    wxString path;
    if (!vt::AskSaveRecordFile(GetDocumentWindow(), proposed, vt::FromUtf8(m_settings.DefaultPath()), path))
        return false;
    return OnSaveDocument(path);
}

bool CVT4410Doc::OnSaveModified()
{
    if (!IsModified())
        return true;
    // The document's title, its file name: the folder is no part of the question.
    vt::MessageDialog ask(GetDocumentWindow(), wxString::Format(vt::res::kSaveChangesQuestion, GetTitle()),
                        vt::res::kAppTitle, wxYES_NO | wxCANCEL | wxICON_WARNING);
    switch (ask.ShowModal()) {
    case wxID_YES:
        return Save();
    case wxID_NO:
        return true;
    default:
        return false;
    }
}

void CVT4410Doc::NameAfter(const wxString& path, bool addToRecentFiles)
{
    SetFilename(path);
    SetTitle(wxFileName(path).GetFullName());
    if (addToRecentFiles && GetDocumentManager() != nullptr)
        GetDocumentManager()->AddFileToHistory(path);
    ShowTitle();
}

void CVT4410Doc::DeleteRecord(std::size_t index)
{
    // Deleted on purpose: a save that drops it asks nothing more.
    m_deleted.AppendRecord() = m_records.At(index);
    m_records.RemoveAt(index);
    m_marks.erase(m_marks.begin() + std::ptrdiff_t(index));
    if (m_countFrom && index < *m_countFrom)
        --*m_countFrom;
    // Answers on their way name runs by their old places.
    ++m_marksTag;
    Modify(true);
    Tell(vt::RecordHint(vt::RecordHint::Kind::RecordDeleted, index));
    TellCount();
    CheckSavedRuns();
}

void CVT4410Doc::AppendRecord(const vt::RecordHeader& header)
{
    m_records.AppendRecord().header = header;
    m_marks.emplace_back();
    ++m_received;
    m_downloading = true;
    Tell(vt::RecordHint(m_records.Count() - 1, header));
    // The run before is complete now.
    CheckSavedRuns();
}

void CVT4410Doc::AppendEntry(const vt::LapEntry& entry)
{
    m_records.AppendEntry(entry);
    m_marks.back().current = false;
    Tell(vt::RecordHint(m_records.Count() - 1, entry));
}

void CVT4410Doc::ConnectionOpened()
{
    // The runs of this connection are those that come from now on.
    m_countFrom = m_records.Count();
    m_countText.clear();
    m_received = 0;
}

void CVT4410Doc::TellCount()
{
    if (!m_countFrom || m_downloading)
        return;
    const std::size_t from = std::min(*m_countFrom, m_marks.size());
    std::size_t saved = 0;
    for (std::size_t i = from; i < m_marks.size(); ++i) {
        if (!m_marks[i].current)
            return;  // counted once every run is known
        saved += m_marks[i].files.empty() ? 0 : 1;
    }
    const std::size_t runs = m_marks.size() - from;
    std::string text = runs == 0 ? std::string() : vt::DownloadCountText(runs, saved);
    // Said when it changes: a count said already gives way to what the
    // status bar says since, such as "Disconnected!".
    if (text == m_countText)
        return;
    m_countText = std::move(text);
    if (m_countWatch)
        m_countWatch(m_countText);
}

void CVT4410Doc::DownloadEnded()
{
    if (!m_downloading)
        return;
    m_downloading = false;
    CheckSavedRuns();
}

void CVT4410Doc::SetLibrary(LibraryCandidates candidates)
{
    m_library = std::move(candidates);
    CheckSavedRuns();
}

void CVT4410Doc::LibraryChanged(std::string skipped)
{
    const bool skippedChanged = skipped != m_folderSkipped;
    m_folderSkipped = std::move(skipped);
    for (vt::SavedMark& mark : m_marks)
        mark.current = false;
    // Answers on their way were confirmed against the model of before.
    ++m_marksTag;
    if (skippedChanged)
        Tell(vt::RecordHint(vt::RecordHint::Kind::MarksChanged));
    CheckSavedRuns();
}

const vt::SavedMark& CVT4410Doc::SavedMarkOf(std::size_t index) const
{
    // Static because a reference is returned. A reference into m_marks holds only until that list
    // changes.
    static const vt::SavedMark unknown;
    return index < m_marks.size() ? m_marks[index] : unknown;
}

std::size_t CVT4410Doc::SavedElsewhereCount() const
{
    std::size_t count = 0;
    // A stale mark still counts as long as it is known, so the number does not drop while a new
    // check runs.
    for (const vt::SavedMark& mark : m_marks)
        count += mark.known && mark.elsewhere ? 1 : 0;
    return count;
}

void CVT4410Doc::RemoveSavedRuns()
{
    if (SavedElsewhereCount() == 0)
        return;
    vt::RecordList kept;
    std::vector<vt::SavedMark> keptMarks;
    std::size_t keptBefore = 0;  // of the runs before this connection's
    for (std::size_t i = 0; i < m_records.Count(); ++i) {
        if (m_marks[i].known && m_marks[i].elsewhere)
            continue;
        kept.AppendRecord() = m_records.At(i);
        keptMarks.push_back(std::move(m_marks[i]));
        keptBefore += m_countFrom && i < *m_countFrom ? 1 : 0;
    }
    m_records = std::move(kept);
    m_marks = std::move(keptMarks);
    if (m_countFrom)
        m_countFrom = keptBefore;
    ++m_marksTag;
    Modify(true);
    UpdateAllViews();
    TellCount();
    CheckSavedRuns();
}

void CVT4410Doc::ForgetMarks(bool keepShown)
{
    if (keepShown) {
        for (vt::SavedMark& mark : m_marks)
            mark.current = false;
    } else {
        // Another document: no run of it came in this connection.
        m_marks.assign(m_records.Count(), vt::SavedMark());
        m_countFrom.reset();
        m_countText.clear();
        m_received = 0;
    }
    m_downloading = false;
    ++m_marksTag;
    Tell(vt::RecordHint(vt::RecordHint::Kind::MarksChanged));
    CheckSavedRuns();
}

void CVT4410Doc::CheckSavedRuns()
{
    if (m_checker == nullptr)
        return;
    // One question at a time: its answer asks again for what changed meanwhile.
    if (m_checker->Busy())
        return;
    vt::SavedRunQuestion question;
    // While a download streams, its last run is not complete yet.
    const std::size_t complete = m_downloading && !m_records.Empty() ? m_records.Count() - 1 : m_records.Count();
    for (std::size_t i = 0; i < complete; ++i) {
        if (m_marks[i].current)
            continue;
        question.indices.push_back(i);
        question.runs.AppendRecord() = m_records.At(i);
    }
    if (question.indices.empty())
        return;
    // Not read yet: the library tells of its first reading's end.
    std::optional<vt::RunCandidates> candidates = m_library ? m_library(question.runs) : std::nullopt;
    if (!candidates)
        return;
    question.candidates = std::move(*candidates);
    question.ownFile = PathName();
    question.tag = m_marksTag;
    m_checker->Ask(std::move(question));
}

void CVT4410Doc::OnSavedRunAnswer(wxThreadEvent&)
{
    vt::SavedRunAnswer answer;
    if (m_checker == nullptr || !m_checker->Take(answer))
        return;
    if (answer.tag == m_marksTag) {
        bool changed = false;
        for (std::size_t k = 0; k < answer.indices.size(); ++k) {
            const std::size_t i = answer.indices[k];
            // A run that grew since it was asked about waits for the next answer.
            if (i >= m_records.Count() || m_records.At(i).entries.size() != answer.entryCounts[k])
                continue;
            m_marks[i] = {true, true, std::move(answer.files[k]), answer.elsewhere[k]};
            changed = true;
        }
        if (changed)
            Tell(vt::RecordHint(vt::RecordHint::Kind::MarksChanged));
        TellCount();
    }
    // Runs that changed meanwhile.
    CheckSavedRuns();
}

std::string CVT4410Doc::PathName() const { return vt::ToUtf8(GetFilename()); }

// The path is kept out of the recent files.
void CVT4410Doc::SetPathName(const std::string& path) { NameAfter(vt::FromUtf8(path), false); }

void CVT4410Doc::ShowTitle()
{
    // Without a view there is no title to refresh.
    if (wxView* view = GetFirstView())
        view->OnChangeFilename();
}
