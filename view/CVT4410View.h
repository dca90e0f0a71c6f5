// The record view: form 101 inside the main window. It shows one record at
// a time, deletes records, exports the report, and hosts the device link's
// notices and poll timer.
#pragma once

#include <memory>

#include <wx/docview.h>
#include <wx/timer.h>

#include "device/DeviceWatcher.h"
#include "device/DownloadDecoder.h"

class wxButton;
class wxChoice;
class wxEventLoopSource;
class wxEventLoopSourceHandler;
class wxListCtrl;
class wxPanel;
class wxTextCtrl;
class CMainFrame;
class CVT4410Doc;
#ifdef __WXMSW__
namespace vt { class ViewDeviceHook; }
#endif

class CVT4410View : public wxView, public vt::DecoderView {
public:
    CVT4410View();
    ~CVT4410View() override;

    // Builds the form inside the frame; false when the template is missing.
    bool CreateForm(CMainFrame* frame);
    wxPanel* GetForm() const { return m_form; }

    void OnDraw(wxDC*) override {}
    // The printed records, for the print preview.
    wxPrintout* OnCreatePrintout() override;
    void OnUpdate(wxView* sender, wxObject* hint) override;
    bool OnClose(bool) override { return true; }
    // The caption: the document's title and "Velotrak".
    void OnChangeFilename() override;

    // Runs when the window is made and after every New and Open.
    void OnInitialUpdate();
    void RefreshRecords();
    void ShowSelectedRecord();
    void AddLapEntry(const vt::LapEntry& entry) override;

    // The device link.
    bool ConnectDevice();
    void DisconnectDevice() override;
    bool OnDeviceChange(const vt::DeviceChange& change);
    // Follows the application's device watcher from now on (idempotent).
    void WatchDevices();
    void StopWatchingDevices();
    bool IsPolling() const { return m_pollTimer.IsRunning(); }

    // What the download decoder writes straight into the form.
    void AddRecordName(const std::string& name, std::size_t index) override;
    void SetDate(const std::string& date) override;
    void ClearRecordFields() override;
    void ShowMessage(const std::string& text) override;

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
    wxListCtrl* lapList = nullptr;

private:
    CVT4410Doc* Doc() const;
    void DoDataExchange();
    void FitFrameToForm();
    void ClearForm();
    void SelectRow(long row);

    void OnFilePrint(wxCommandEvent& event);
    void OnSelchangeRecord(wxCommandEvent& event);
    void OnTimer(wxTimerEvent& event);
    void OnUpdateExportText(wxUpdateUIEvent& event);
    void OnExportText(wxCommandEvent& event);
    void OnDeleteRecord(wxCommandEvent& event);
    void OnDestroy(wxWindowDestroyEvent& event);

    CMainFrame* m_frame = nullptr;
    wxPanel* m_form = nullptr;
    wxTimer m_pollTimer;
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

    wxDECLARE_DYNAMIC_CLASS(CVT4410View);
    wxDECLARE_EVENT_TABLE();
};
