// Stand-in program for checking the Windows launcher (see wine_check.sh).
//   probe --run COMMAND LINE   runs the command line, waits, prints its exit code in hex
//   probe [anything]           writes its command line and folder to %VT_PROBE_DIR%\report,
//                              runs until %VT_PROBE_DIR%\release exists, then leaves "finished"
#include <windows.h>

#include <cstdio>
#include <string>

namespace {

std::string Utf8(const std::wstring& text)
{
    int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0,
                                   nullptr, nullptr);
    std::string out(static_cast<size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), size, nullptr,
                        nullptr);
    return out;
}

bool Exists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

void Write(const std::wstring& path, const std::string& text)
{
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                              nullptr);
    DWORD written = 0;
    WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
    CloseHandle(file);
}

}  // namespace

int main()
{
    std::wstring line = GetCommandLineW();
    const std::wstring runSwitch = L" --run ";
    if (auto run = line.find(runSwitch); run != std::wstring::npos) {
        std::wstring child = line.substr(run + runSwitch.size());
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        PROCESS_INFORMATION process{};
        if (!CreateProcessW(nullptr, child.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                            &process)) {
            std::printf("cannot run: %lu\n", GetLastError());
            return 2;
        }
        WaitForSingleObject(process.hProcess, INFINITE);
        DWORD code = 0;
        GetExitCodeProcess(process.hProcess, &code);
        std::printf("exit=0x%08lx\n", code);
        return 0;
    }

    wchar_t dir[MAX_PATH];
    wchar_t cwd[MAX_PATH];
    if (!GetEnvironmentVariableW(L"VT_PROBE_DIR", dir, MAX_PATH) || !GetCurrentDirectoryW(MAX_PATH, cwd))
        return 3;
    const std::wstring base = std::wstring(dir) + L"\\";
    // Written aside and moved, so the report is never seen half-written.
    Write(base + L"report.tmp", "cmd=" + Utf8(line) + "\ncwd=" + Utf8(cwd) + "\n");
    MoveFileW((base + L"report.tmp").c_str(), (base + L"report").c_str());
    for (int i = 0; i < 1000 && !Exists(base + L"release"); ++i)
        Sleep(10);
    Write(base + L"finished", "");
    return 0;
}
