// Gives a wine prefix a printer, as every Windows machine has one (a PDF or
// XPS writer at least): a PostScript printer that prints into a file, made
// from the description file given. The print preview needs a printer's
// context to lay its pages out on.
//   test_printer PPD-FILE
// Exit codes: 0 the printer is there and is the default; 1 it could not be
// added; 2 no file given. Running it again changes nothing.
#include <windows.h>
#include <winspool.h>

#include <cstdio>
#include <string>

namespace {

wchar_t kPrinter[] = L"VT4410 Test Printer";
wchar_t kDriver[] = L"Wine PostScript Driver";

bool PrinterExists()
{
    HANDLE printer = nullptr;
    if (!::OpenPrinterW(kPrinter, &printer, nullptr))
        return false;
    ::ClosePrinter(printer);
    return true;
}

}  // namespace

int wmain(int argc, wchar_t** argv)
{
    if (argc != 2)
        return 2;
    if (!PrinterExists()) {
        std::wstring ppd = argv[1];
        wchar_t driverPath[] = L"wineps.drv";
        wchar_t dataType[] = L"RAW";
        DRIVER_INFO_3W driver{};
        driver.cVersion = 3;
        driver.pName = kDriver;
        driver.pDriverPath = driverPath;
        driver.pConfigFile = driverPath;
        driver.pDataFile = ppd.data();
        driver.pDefaultDataType = dataType;
        if (!::AddPrinterDriverExW(nullptr, 3, reinterpret_cast<BYTE*>(&driver),
                                   APD_COPY_NEW_FILES | APD_COPY_FROM_DIRECTORY)) {
            std::fprintf(stderr, "test_printer: the driver was not added (error %lu)\n", ::GetLastError());
            return 1;
        }
        wchar_t port[] = L"FILE:";
        wchar_t processor[] = L"WinPrint";
        PRINTER_INFO_2W info{};
        info.pPrinterName = kPrinter;
        info.pPortName = port;
        info.pDriverName = kDriver;
        info.pPrintProcessor = processor;
        info.pDatatype = dataType;
        info.Attributes = PRINTER_ATTRIBUTE_LOCAL;
        HANDLE printer = ::AddPrinterW(nullptr, 2, reinterpret_cast<BYTE*>(&info));
        if (printer == nullptr) {
            std::fprintf(stderr, "test_printer: the printer was not added (error %lu)\n", ::GetLastError());
            return 1;
        }
        ::ClosePrinter(printer);
    }
    if (!::SetDefaultPrinterW(kPrinter)) {
        std::fprintf(stderr, "test_printer: the printer cannot be made the default (error %lu)\n", ::GetLastError());
        return 1;
    }
    HDC context = ::CreateDCW(nullptr, kPrinter, nullptr, nullptr);
    if (context == nullptr) {
        std::fprintf(stderr, "test_printer: the printer gives no context\n");
        return 1;
    }
    ::DeleteDC(context);
    return 0;
}
