#include "data/ShellText.h"

#include <algorithm>

#include <cstdio>
#include <cstring>

#include "data/FileSystem.h"

namespace vt {

namespace {

constexpr const char* kReplacement = "\xEF\xBF\xBD";  // U+FFFD

// The range the second byte of a sequence led by `lead` must fall in, and
// the sequence's length; 0 for a byte that cannot lead one.
struct SequenceRule {
    int length;
    unsigned char low;
    unsigned char high;
};

// Only the second byte has limits that depend on the lead; the caller holds later ones to 0x80 to
// 0xBF. 0xED must be tested before the range 0xE1 to 0xEF, which would let surrogates through.
SequenceRule RuleFor(unsigned char lead)
{
    if (lead < 0x80)
        return {1, 0, 0};
    if (lead >= 0xC2 && lead <= 0xDF)
        return {2, 0x80, 0xBF};
    if (lead == 0xE0)
        return {3, 0xA0, 0xBF};  // no overlong forms
    if (lead == 0xED)
        return {3, 0x80, 0x9F};  // no surrogates
    if (lead >= 0xE1 && lead <= 0xEF)
        return {3, 0x80, 0xBF};
    if (lead == 0xF0)
        return {4, 0x90, 0xBF};
    if (lead >= 0xF1 && lead <= 0xF3)
        return {4, 0x80, 0xBF};
    if (lead == 0xF4)
        return {4, 0x80, 0x8F};  // nothing past U+10FFFF
    return {0, 0, 0};
}

// UTF-16 units of the character led by `lead` in valid UTF-8.
std::size_t Utf16Units(unsigned char lead) { return lead >= 0xF0 ? 2 : 1; }

// Holds for lead bytes of valid UTF-8 only. The result is at least 1, so the loops in TrayTip keep
// moving on.
std::size_t Utf8Length(unsigned char lead)
{
    if (lead < 0x80)
        return 1;
    if (lead < 0xE0)
        return 2;
    if (lead < 0xF0)
        return 3;
    return 4;
}

}  // namespace

std::string HelpFilePath(const std::string& executablePath)
{
    std::size_t nameStart = 0;
    for (std::size_t i = executablePath.size(); i > 0; --i) {
        if (IsPathSeparator(executablePath[i - 1])) {
            nameStart = i;
            break;
        }
    }
    std::string path = executablePath;
    const std::size_t dot = path.rfind('.');
    if (dot != std::string::npos && dot > nameStart)
        path.erase(dot);
    return path + ".hlp";
}

std::string SharedHelpFilePath(const std::string& executablePath)
{
    const std::string help = HelpFilePath(executablePath);
    const std::size_t nameStart = help.rfind('/');
    if (nameStart == std::string::npos || nameStart == 0)
        return {};
    // For "/usr/bin/VT4410.hlp" nameStart is 8 and folderStart 4, which leaves "/usr" and
    // "/VT4410.hlp" to put around the share folder. A nameStart of 0 had to be turned away first,
    // as subtracting 1 would wrap round.
    const std::size_t folderStart = help.rfind('/', nameStart - 1);
    if (folderStart == std::string::npos)
        return {};
    return help.substr(0, folderStart) + "/share/vt4410" + help.substr(nameStart);
}

std::string HelpTextFromBytes(std::string_view bytes)
{
    bytes = bytes.substr(0, bytes.find('\0'));
    std::string text;
    text.reserve(bytes.size());
    std::size_t i = 0;
    while (i < bytes.size()) {
        const auto lead = static_cast<unsigned char>(bytes[i]);
        const SequenceRule rule = RuleFor(lead);
        if (rule.length == 1) {
            text += bytes[i++];
            continue;
        }
        if (rule.length == 0) {
            text += kReplacement;
            ++i;
            continue;
        }
        // Take the longest well-formed start of the sequence; if it is not
        // whole, that start is one bad character and the byte that broke it
        // begins the next.
        std::size_t end = i + 1;
        while (end < bytes.size() && end < i + std::size_t(rule.length)) {
            const auto c = static_cast<unsigned char>(bytes[end]);
            // The bytes E2 82 41 ask for a sequence of three: 82 fits, 41 does not, so one U+FFFD
            // stands for the first two and 41 is read next as "A".
            const bool fits = end == i + 1 ? (c >= rule.low && c <= rule.high) : (c >= 0x80 && c <= 0xBF);
            if (!fits)
                break;
            ++end;
        }
        if (end == i + std::size_t(rule.length))
            text.append(bytes.substr(i, end - i));
        else
            text += kReplacement;
        i = end;
    }
    return text;
}

std::string LoadHelpText(const std::string& path)
{
    std::string reason;
    std::FILE* file = OpenFileForReading(path, reason);
    if (file == nullptr)
        return std::string();
    // Read up to the first zero byte; what follows it is never shown. No
    // more than a help text could be: the file may be anything.
    std::string bytes;
    char chunk[16384];
    while (bytes.size() < kMostHelpBytes) {
        const std::size_t got = std::fread(chunk, 1, std::min(sizeof chunk, kMostHelpBytes - bytes.size()), file);
        if (got == 0)
            break;
        const void* zero = std::memchr(chunk, '\0', got);
        const std::size_t keep = zero != nullptr ? std::size_t(static_cast<const char*>(zero) - chunk) : got;
        bytes.append(chunk, keep);
        if (zero != nullptr || got < sizeof chunk)
            break;
    }
    std::fclose(file);
    return HelpTextFromBytes(bytes);
}

std::string TrayTip(const std::string& title)
{
    std::size_t units = 0;
    for (std::size_t i = 0; i < title.size(); i += Utf8Length(static_cast<unsigned char>(title[i])))
        units += Utf16Units(static_cast<unsigned char>(title[i]));
    if (units <= kTrayTipLimit)
        return title;

    constexpr std::string_view kEllipsis = "...";
    const std::size_t room = kTrayTipLimit - kEllipsis.size();
    std::size_t end = 0;
    units = 0;
    while (end < title.size()) {
        const auto lead = static_cast<unsigned char>(title[end]);
        // The room is 127 - 3 = 124 units. With 123 taken, a character of two units would make
        // 125, so it is left out whole and the tip ends at 126.
        if (units + Utf16Units(lead) > room)
            break;
        units += Utf16Units(lead);
        end += Utf8Length(lead);
    }
    return title.substr(0, end) + std::string(kEllipsis);
}

}  // namespace vt
