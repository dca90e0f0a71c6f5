// The record view: form 101 inside the main window. It draws its document's
// records, one at a time, from the document alone; deletes records, exports
// the report, and hosts the device link's notices and the poll timer whose
// ticks run the download session's passes into the document.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include <wx/docview.h>
#include <wx/longlong.h>
#include <wx/timer.h>

#include "device/DeviceWatcher.h"
#include "device/DownloadSession.h"
#include "view/LapChartCtrl.h"
#include "view/LapListCtrl.h"
#include "view/LapListRules.h"

class wxButton;
class wxChoice;
class wxEventLoopSource;
class wxEventLoopSourceHandler;

class wxFrame;
class wxPageSetupDialogData;
class wxPanel;
class wxTextCtrl;
class CRecordDocument;
#ifdef __WXMSW__
namespace vt { class ViewDeviceHook; }
#endif

class CVT4410View : public wxView {
public:
    // What the view works with, handed over by whoever puts the program
    // together: the connection, the folder the export dialog opens in (it
    // moves after saves), the page set-up of the printed pages, and the
    // setting that shows or hides the lap chart.
    CVT4410View(vt::DownloadSession& session, const std::string& defaultFolder, wxPageSetupDialogData& pageSetup,
                bool& showChart);
    ~CVT4410View() override;

    // Builds the form and the lap chart below it inside the frame; false
    // when the template is missing.
    bool CreateForm(wxFrame* frame);
    wxPanel* GetForm() const { return m_form; }

    void OnDraw(wxDC*) override {}
    // The printed records, for the print preview.
    wxPrintout* OnCreatePrintout() override;
    // A CRecordHint says what changed; without one everything is drawn anew.
    void OnUpdate(wxView* sender, wxObject* hint) override;
    bool OnClose(bool) override { return true; }
    // The caption: the document's title and "Velotrak".
    void OnChangeFilename() override;

    // Runs when the window is made and after every New and Open.
    void OnInitialUpdate();
    void RefreshRecords();
    void ShowSelectedRecord();

    // The device link.
    bool ConnectDevice();
    void DisconnectDevice();
    bool IsConnected() const { return m_session.IsConnected(); }
    bool OnDeviceChange(const vt::DeviceChange& change);
    // Follows `watcher`'s plug-in and pull-out notices from now on (null:
    // none); the form's first initial update starts the watch.
    void SetDeviceWatcher(vt::DeviceWatcher* watcher);
    void StopWatchingDevices();
    bool IsPolling() const { return m_polling; }
    // The status bar's idle text: "Connected!" while the link is open.
    void ShowConnectionStatus();

    // The form's controls, bound at the first initial update.
    wxButton* deleteButton = nullptr;
    wxTextCtrl* stopTimeBox = nullptr;
    wxTextCtrl* slowestSpeedBox = nullptr;
    wxTextCtrl* fastestTimeBox = nullptr;
    wxTextCtrl* fastestSpeedBox = nullptr;
    wxTextCtrl* dateBox = nullptr;
    wxTextCtrl* averageTimeBox = nullptr;
    wxTextCtrl* averageSpeedBox = nullptr;
    wxChoice* recordBox = nullptr;
    CLapListCtrl* lapList = nullptr;
    CLapChartCtrl* lapChart = nullptr;

    // Shows or hides the lap chart; the window grows or shrinks by it and
    // can be resized only while it is shown.
    void ShowChart(bool show);
    bool IsChartShown() const { return m_showChart; }
    // The chart, as a picture, on the clipboard; false when it cannot be put there.
    bool CopyChart();

private:
    CRecordDocument* Doc() const;
    void DoDataExchange();
    void WatchDevices();
    // What a download's hints change in the form.
    void ShowAddedRecord(std::size_t index);
    void AddLapEntry(const vt::LapEntry& entry);
    // The entry's change to the rows or a field; the row it wrote, or -1.
    long ApplyLapEntry(const vt::LapEntry& entry);
    // An empty lap list: its rows, its rule's memory and what was pending.
    void ClearLapList();
    // Brings the lap list's control up to its rows and selects the last row
    // written; during a pass only once, at its end.
    void ShowPendingRow();
    void RemoveRecord(std::size_t index);
    void ShowMessage(const std::string& text);
    void FitFrameToForm();
    // The chart follows the record the form shows (-1: none).
    void ShowChartOf(long record);
    // The chart's record changed: drawn now, or at the pass's end.
    void ChartChanged();
    // Draws the chart's news of the passes so far: at once when `now`, else
    // once enough time has passed since it was last drawn.
    void ShowPendingChart(bool now);
    void ClearForm();
    void SelectRow(long row);

    void OnFilePrint(wxCommandEvent& event);
    void OnSelchangeRecord(wxCommandEvent& event);
    void OnTimer(wxTimerEvent& event);
    // One pass of the download session into the document.
    void RunPass();
    void StartPolling();
    void StopPolling();
    void OnUpdateExportText(wxUpdateUIEvent& event);
    void OnExportText(wxCommandEvent& event);
    void OnDeleteRecord(wxCommandEvent& event);
    void OnDestroy(wxWindowDestroyEvent& event);
    void OnViewChart(wxCommandEvent& event);
    void OnUpdateViewChart(wxUpdateUIEvent& event);
    void OnCopyChart(wxCommandEvent& event);
    void OnUpdateCopyChart(wxUpdateUIEvent& event);

    vt::DownloadSession& m_session;
    const std::string& m_defaultFolder;
    wxPageSetupDialogData& m_pageSetup;
    bool& m_showChart;
    vt::DeviceWatcher* m_watcher = nullptr;
    wxFrame* m_frame = nullptr;
    wxPanel* m_form = nullptr;
    wxTimer m_pollTimer;
    // The rows of the lap list so far, so that a new entry never has to be
    // read back out of the widget.
    vt::LapListRows m_rows;
    bool m_inPass = false;
    bool m_polling = false;  // while the link is open; the timer is re-armed after each pass
    // The record whose rows the lap list shows (-1: none), kept here rather
    // than asked of the Record box for every entry of a download.
    long m_shownRecord = -1;
    long m_pendingRow = -1;
    bool m_chartPending = false;  // the shown record changed during a pass
    wxLongLong m_chartShownAt = 0;
#ifdef __WXMSW__
    // The form's window registered for device notices, or polling the
    // simulated timer's watcher (CVT4410View_win.cpp); null while none.
    struct DeviceHookDeleter {
        void operator()(vt::ViewDeviceHook* hook) const;
    };
    std::unique_ptr<vt::ViewDeviceHook, DeviceHookDeleter> m_deviceHook;
#else
    // The watch on the device watcher's descriptor (null while none).
    wxEventLoopSource* deviceNotify = nullptr;
    std::unique_ptr<wxEventLoopSourceHandler> m_deviceHandler;
#endif

    wxDECLARE_CLASS(CVT4410View);
    wxDECLARE_EVENT_TABLE();
};
