#include "launcher/CommandLine.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Words = std::vector<std::string>;

TEST(SplitCommandLine, FollowsTheWindowsRules)
{
    const struct {
        const char* line;
        Words words;
    } cases[] = {
        // The Microsoft C runtime's documented examples, after a program name.
        {R"(p "abc" d e)", {"p", "abc", "d", "e"}},
        {R"(p a\\b d"e f"g h)", {"p", R"(a\\b)", "de fg", "h"}},
        {R"(p a\\\"b c d)", {"p", R"(a\"b)", "c", "d"}},
        {R"(p a\\\\"b c" d e)", {"p", R"(a\\b c)", "d", "e"}},
        {R"(p a"b"" c d)", {"p", R"(ab" c d)"}},

        // Blanks: runs of spaces and tabs separate, nothing else does; a
        // blank first leaves the program name empty.
        {"", {""}},
        {" \t ", {""}},
        {"p\t a  b \t", {"p", "a", "b"}},
        {" \tp\t a", {"", "p", "a"}},
        {"p a\nb\rc\vd", {"p", "a\nb\rc\vd"}},

        // The program name: only a leading quote groups, up to the next quote,
        // and backslashes are plain characters.
        {R"("/my tools/p" x)", {"/my tools/p", "x"}},
        {R"("C:\dir\" x)", {R"(C:\dir\)", "x"}},
        {R"("a b"c d)", {"a b", "c", "d"}},
        {R"(/my" "tools/p x)", {R"(/my")", "tools/p x"}},
        {R"(a\"b c)", {R"(a\"b)", "c"}},
        {R"("")", {""}},
        {R"("" x)", {"", "x"}},
        {R"("unclosed name)", {"unclosed name"}},

        // Backslashes in arguments: literal except before a quote.
        {R"(p \a\\b\\\c\)", {"p", R"(\a\\b\\\c\)"}},
        {R"(p \" \\\" a\\\\\"b)", {"p", R"(")", R"(\")", R"(a\\"b)"}},
        {R"(p \\"a b" \\\\"c d")", {"p", R"(\a b)", R"(\\c d)"}},
        {R"(p "a\\" b)", {"p", R"(a\)", "b"}},
        {R"(p "a\" b")", {"p", R"(a" b)"}},
        {R"(p "a\\\\"" b)", {"p", R"(a\\" b)"}},

        // Quotes in arguments: empty and unclosed ones, "" inside and outside quotes.
        {R"(p "" a "")", {"p", "", "a", ""}},
        {R"(p a""b)", {"p", "ab"}},
        {R"(p """")", {"p", R"(")"}},
        {R"(p """ x)", {"p", R"(" x)"}},
        {R"(p "a b)", {"p", "a b"}},
        {R"(p a ")", {"p", "a", ""}},
        {R"(p "a"" ""b")", {"p", R"(a" "b)"}},
        {"p \"\xC3\xA9 t\" \xE2\x82\xAC", {"p", "\xC3\xA9 t", "\xE2\x82\xAC"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("[") + c.line + "]");
        EXPECT_EQ(launcher::SplitCommandLine(c.line), c.words);
    }
}

}  // namespace
