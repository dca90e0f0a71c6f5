// The exit statuses and the environment read the same wherever a user looks
// them up: the README, both manual pages and `vtd --help`.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "VtdRun.h"
#include "resources/Reference.h"

namespace vt {
namespace {

using namespace vt::test;

// A file that cannot be opened reads as empty, and fails here under its own name before the
// callers report a missing table.
std::string ReadSource(const std::string& name)
{
    // Binary, so that Windows does not turn CR LF into LF and hide the '\r' that the manual page
    // test looks for.
    std::ifstream in(std::filesystem::path(VT_SOURCE_DIR) / name, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    EXPECT_FALSE(text.str().empty()) << name;
    return text.str();
}

// As roff wants it: a backslash or a minus is written escaped.
std::string Roff(const std::string& text)
{
    std::string out;
    for (char c : text) {
        if (c == '\\' || c == '-')
            out += '\\';
        // The escaping backslash is already written, so a backslash comes out as \e and --help as
        // \-\-help.
        out += c == '\\' ? 'e' : c;
    }
    return out;
}

// Builds the section exactly as the page must hold it, each text on one line. N comes from the
// array, so a row added to the table is looked for without a change here.
template <std::size_t N>
std::string ManTable(const char* section, const res::ReferenceRow (&rows)[N])
{
    std::string out = std::string(".SH ") + section + "\n";
    for (const res::ReferenceRow& row : rows)
        out += ".TP\n.B " + Roff(row.key) + "\n" + Roff(row.text) + "\n";
    return out;
}

// With code set, the key stands in backticks, as the variable names do; exit statuses stay plain.
template <std::size_t N>
std::string MarkdownTable(const char* heading, bool code, const res::ReferenceRow (&rows)[N])
{
    std::string out = std::string("| ") + heading + " | Meaning |\n|---|---|\n";
    const std::string tick = code ? "`" : "";
    for (const res::ReferenceRow& row : rows)
        out += "| " + tick + row.key + tick + " | " + row.text + " |\n";
    return out;
}

// Words with single blanks, whatever the lines were.
std::string Words(const std::string& text)
{
    std::istringstream in(text);
    std::string word, out;
    while (in >> word)
        out += (out.empty() ? "" : " ") + word;
    return out;
}

// Runs the title and the rows together in table order, so that the help may wrap and indent its
// lines freely.
template <std::size_t N>
std::string WordsOf(const char* title, const res::ReferenceRow (&rows)[N])
{
    std::string out = title;
    for (const res::ReferenceRow& row : rows)
        out += std::string(" ") + row.key + " " + row.text;
    return Words(out);
}

TEST(Reference, TheManualPagesCarryTheTables)
{
    // The note on refused values follows the last row as a paragraph of its own, and is part of
    // the text looked for.
    const std::string environment =
        ManTable("ENVIRONMENT", res::kEnvironment) + ".PP\n" + Roff(res::kEnvironmentRefused) + "\n";
    // Each program has its own exit statuses, while both pages share the environment section.
    const struct {
        const char* page;
        std::string exitStatus;
    } pages[] = {
        {"resources/man/vtd.1", ManTable("EXIT STATUS", res::kVtdExitStatus)},
        {"resources/man/VT4410.1", ManTable("EXIT STATUS", res::kWindowExitStatus)},
    };
    for (const auto& page : pages) {
        // CR LF would keep roff from reading the requests.
        const std::string text = ReadSource(page.page);
        EXPECT_EQ(text.find('\r'), std::string::npos) << page.page;
        EXPECT_NE(text.find(page.exitStatus), std::string::npos) << page.page << " should hold:\n" << page.exitStatus;
        EXPECT_NE(text.find(environment), std::string::npos) << page.page << " should hold:\n" << environment;
    }
}

TEST(Reference, TheReadmeCarriesTheTables)
{
    const std::string readme = ReadSource("README.md");
    // The table already ends its last line, so the added line end makes the empty line that keeps
    // the note out of the table.
    for (const std::string& table :
         {MarkdownTable("`vtd` exit status", false, res::kVtdExitStatus),
          MarkdownTable("`VT4410` exit status", false, res::kWindowExitStatus),
          MarkdownTable("Variable", true, res::kEnvironment) + "\n" + res::kEnvironmentRefused + "\n"})
        EXPECT_NE(readme.find(table), std::string::npos) << "README.md should hold:\n" << table;
}

TEST(Reference, VtdHelpCarriesTheTables)
{
    TempDir dir;
    const std::string out = dir / "help.txt";
    // Only standard output is redirected, so help written to standard error would not be found.
    ASSERT_EQ(Shell(std::string("\"") + VTD_PATH + "\" --help > " + Q(out)), 0);
    std::ifstream in(out, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    const std::string help = Words(text.str());
    const std::string exitStatus = WordsOf("Exit status:", res::kVtdExitStatus);
    const std::string environment =
        WordsOf("Environment:", res::kEnvironment) + " " + Words(res::kEnvironmentRefused);
    EXPECT_NE(help.find(exitStatus), std::string::npos) << exitStatus << "\n--- in ---\n" << help;
    EXPECT_NE(help.find(environment), std::string::npos) << environment;
    // The first and the last match are the same only if there is no second one. A help without the
    // title fails the check above.
    EXPECT_EQ(help.find("Environment:"), help.rfind("Environment:")) << "once";
}

}  // namespace
}  // namespace vt
