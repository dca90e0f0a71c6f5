// The yardstick for startup_bench: the least a wxWidgets program does
// before its first window is on screen.
#include <wx/app.h>
#include <wx/frame.h>

namespace {

class BaselineApp : public wxApp {
public:
    bool OnInit() override
    {
        auto* frame = new wxFrame(nullptr, wxID_ANY, "Baseline");
        frame->Show();
        return true;
    }
};

}  // namespace

wxIMPLEMENT_APP(BaselineApp);
