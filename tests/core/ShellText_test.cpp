/*
 * Tests the text helpers behind the help file and the tray tip. The programs named in the path
 * tests need not exist, and both slash styles are tried on each platform. Help text is cut at the
 * first zero byte and its broken UTF-8 repaired, first on bytes in memory and then, for the cut,
 * on files. Tips are limited in UTF-16 units although the strings are UTF-8.
 */
#include "data/ShellText.h"

#include <gtest/gtest.h>

#include <string>

#include "TestSupport.h"

namespace {

using namespace std::string_literals;

const std::string kBad = "\xEF\xBF\xBD";  // U+FFFD as UTF-8
const std::string kSmile = "\xF0\x9F\x98\x80";  // U+1F600: two UTF-16 units

TEST(HelpFilePath, ExtensionOfTheExecutableNameOnly)
{
    // Only a dot in the last path part counts, and not one at its start: /opt/vt.d/VT4410 keeps
    // its folder, .VT4410 gains .hlp, and VT4410.old.exe loses just .exe.
    struct Case {
        const char* executable;
        const char* help;
    } cases[] = {
        {"/usr/local/bin/VT4410", "/usr/local/bin/VT4410.hlp"},
        {"C:\\Program Files\\VT4410\\VT4410.exe", "C:\\Program Files\\VT4410\\VT4410.hlp"},
        {"/opt/vt.d/VT4410", "/opt/vt.d/VT4410.hlp"},
        {"C:\\v1.2\\VT4410", "C:\\v1.2\\VT4410.hlp"},
        {"/home/me/build.x/bin/VT4410.old.exe", "/home/me/build.x/bin/VT4410.old.hlp"},
        {"/home/me/.VT4410", "/home/me/.VT4410.hlp"},
        {"VT4410.exe", "VT4410.hlp"},
        {"/home/me/Gr\xC3\xBC\xC3\x9F.e/VT4410", "/home/me/Gr\xC3\xBC\xC3\x9F.e/VT4410.hlp"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(vt::HelpFilePath(c.executable), c.help) << c.executable;
}

TEST(SharedHelpFilePath, ShareBesideTheProgramsFolder)
{
    // The file is VT4410.hlp even for a program named VT4410.old. An empty result means there is
    // no folder to go by: the program lies at the root or its path is relative.
    struct Case {
        const char* executable;
        const char* help;
    } cases[] = {
        {"/usr/bin/VT4410", "/usr/share/vt4410/VT4410.hlp"},
        {"/usr/local/bin/VT4410", "/usr/local/share/vt4410/VT4410.hlp"},
        {"/opt/vt.d/bin/VT4410.old", "/opt/vt.d/share/vt4410/VT4410.hlp"},
        {"/bin/VT4410", "/share/vt4410/VT4410.hlp"},
        {"/VT4410", ""},
        {"bin/VT4410", ""},
        {"VT4410", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(vt::SharedHelpFilePath(c.executable), c.help) << c.executable;
}

TEST(HelpTextFromBytes, EndsAtTheFirstZeroByteOrTheEnd)
{
    struct Case {
        std::string bytes;
        std::string text;
    } cases[] = {
        {"", ""},
        {"Plug in the timer.\r\nSave with Ctrl+S.\n", "Plug in the timer.\r\nSave with Ctrl+S.\n"},
        {"first\0second"s, "first"},
        {"\0hidden"s, ""},
        {"\xEF\xBB\xBFwith a byte order mark", "\xEF\xBB\xBFwith a byte order mark"},
        {"caf\xC3\xA9 " + kSmile, "caf\xC3\xA9 " + kSmile},
        // Ill-formed sequences cost one replacement each, never the text.
        {"a\xFF" "b", "a" + kBad + "b"},
        {"ends inside \xE2\x82", "ends inside " + kBad},
        {"\xE2\x82" "A", kBad + "A"},
        {"\xC0\xAF", kBad + kBad},          // overlong "/"
        {"\xED\xA0\x80", kBad + kBad + kBad},  // a surrogate
        {"\xF4\x90\x80\x80", kBad + kBad + kBad + kBad},  // past U+10FFFF
        {"\xE2\x82\0\xAC"s, kBad},  // the zero byte ends it mid-sequence
    };
    // Replacements depend on how far a sequence stays possible. E2 82 is a proper beginning and
    // costs one; in ED A0 80 the A0 cannot follow ED, so each of the three bytes costs one.
    for (const Case& c : cases)
        EXPECT_EQ(vt::HelpTextFromBytes(c.bytes), c.text) << testing::PrintToString(c.bytes);
}

TEST(LoadHelpText, ReadsUpToTheFirstZeroByte)
{
    vt::test::TempDir dir;
    EXPECT_EQ(vt::LoadHelpText(dir / "missing.hlp"), "");
    EXPECT_EQ(vt::LoadHelpText(dir.Path().string()), "") << "a folder is no help file";

    // Sizes around the reader's chunks, with and without a zero byte.
    struct Case {
        std::size_t before;   // text bytes before the zero byte (or all of them)
        bool zero;
    } cases[] = {{0, false}, {11, true}, {16383, true}, {16384, true}, {16385, true}, {40000, false}, {32768, false}};
    // The zero byte lands at offset before: 16383 is the last of the first 16384 bytes, 16384
    // opens the next block and 16385 lies just inside it. 32768 without a zero ends exactly on a
    // block edge.
    for (const Case& c : cases) {
        std::string text;
        for (std::size_t i = 0; i < c.before; ++i)
            text += char('a' + i % 26);
        std::string bytes = text;
        if (c.zero)
            bytes += "\0never shown"s;
        const std::string path = dir / "help.hlp";
        vt::test::WriteBytes(path, std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
        EXPECT_EQ(vt::LoadHelpText(path), text) << c.before << (c.zero ? " and a zero byte" : "");
    }
}

// Counts the lead bytes of well-formed UTF-8 and skips continuation bytes (10xxxxxx). A lead of
// 0xF0 or more starts a character that is a surrogate pair in UTF-16: "a" plus kSmile gives 1 + 2
// = 3.
std::size_t Utf16Units(const std::string& s)
{
    std::size_t units = 0;
    for (unsigned char c : s)
        if ((c & 0xC0) != 0x80)
            units += c >= 0xF0 ? 2 : 1;
    return units;
}

TEST(TrayTip, CutToWholeCharactersWithinTheLimit)
{
    const std::string fits(127, 'a');
    EXPECT_EQ(vt::TrayTip("Untitled - Velotrak"), "Untitled - Velotrak");
    EXPECT_EQ(vt::TrayTip(fits), fits);
    EXPECT_EQ(vt::TrayTip(fits + "b"), std::string(124, 'a') + "...");

    // Characters outside the basic plane take two units: 63 of them and one
    // letter fill the tip exactly; one more cuts it.
    std::string wide;
    for (int i = 0; i < 63; ++i)
        wide += kSmile;
    EXPECT_EQ(vt::TrayTip(wide + "x"), wide + "x");
    const std::string cut = vt::TrayTip(wide + kSmile);
    // 64 characters would need 128 units. 62 of them take 124, and the dots bring the tip to 127.
    EXPECT_EQ(cut, wide.substr(0, 62 * kSmile.size()) + "...") << "no character is split";
    EXPECT_LE(Utf16Units(cut), vt::kTrayTipLimit);

    const std::string mixed = std::string(123, 'a') + kSmile + "tail";
    // The dots leave room for 124 units. After 123 letters the two-unit character does not fit, so
    // the tip ends at 126 units, not 127.
    EXPECT_EQ(vt::TrayTip(mixed), std::string(123, 'a') + "...");
}

}  // namespace
