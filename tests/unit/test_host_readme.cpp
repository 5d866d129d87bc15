// The READMEs' tables of program options and script commands, held against
// what the program prints: `--help` (made from the option table the parser
// reads) and `--list-commands` (the script runner's command table).
// A table is read from the line after its heading; its rows are compared in
// order, each backticked item of a first cell as one synopsis.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "desktop/host.h"
#include "desktop/script_runner.h"

namespace {

std::string readText(const std::string& path) {
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// A table row: the synopses of its first cell (each `item` in backticks, or
// the cell itself when it has none) and its second cell without backticks.
struct Row {
    std::vector<std::string> synopses;
    std::string meaning;
};

// The cells of a table line, split at the bars that are not escaped (`\|`
// stands for a bar inside a cell, as in `sim\|none`).
std::vector<std::string> cells(const std::string& line) {
    std::vector<std::string> out;
    std::string cell;
    for (size_t i = 1; i < line.size(); ++i) {
        if (line[i] == '\\' && i + 1 < line.size() && line[i + 1] == '|') {
            cell += '|';
            ++i;
        } else if (line[i] == '|') {
            out.push_back(cell);
            cell.clear();
        } else {
            cell += line[i];
        }
    }
    return out;
}

std::string trimmed(const std::string& s) {
    size_t b = s.find_first_not_of(' ');
    return b == std::string::npos ? std::string() : s.substr(b, s.find_last_not_of(' ') - b + 1);
}

// The rows of the first table after the line `heading` in `text`.
std::vector<Row> tableAfter(const std::string& text, const std::string& heading) {
    std::vector<Row> rows;
    std::istringstream in(text);
    std::string line;
    bool found = false;
    while (std::getline(in, line) && !found) found = line == heading;
    int lineInTable = 0;
    do {
        if (line.rfind("|", 0) != 0) {
            if (lineInTable > 0) break;
            continue;
        }
        if (++lineInTable <= 2) continue;  // the header and the rule under it
        std::vector<std::string> c = cells(line);
        if (c.size() < 2) continue;
        Row row;
        for (size_t open = c[0].find('`'); open != std::string::npos;
             open = c[0].find('`', open + 1)) {
            size_t close = c[0].find('`', open + 1);
            row.synopses.push_back(c[0].substr(open + 1, close - open - 1));
            open = close;
        }
        if (row.synopses.empty()) row.synopses.push_back(trimmed(c[0]));
        for (char ch : c[1])
            if (ch != '`') row.meaning += ch;
        rows.push_back(row);
    } while (std::getline(in, line));
    EXPECT_TRUE(found) << "no line " << heading;
    return rows;
}

std::vector<std::string> synopses(const std::vector<Row>& rows) {
    std::vector<std::string> out;
    for (const Row& row : rows) out.insert(out.end(), row.synopses.begin(), row.synopses.end());
    return out;
}

// A listing line "  SYNOPSIS  help": the synopsis and the help.
struct Listed {
    std::string synopsis;
    std::string help;
};

// The "  SYNOPSIS  help" lines of `text` up to the first line that is not one.
std::vector<Listed> listed(const std::string& text, const std::string& after) {
    std::vector<Listed> out;
    std::istringstream in(text);
    std::string line;
    if (!after.empty()) std::getline(in, line);
    EXPECT_EQ(line, after);
    while (std::getline(in, line) && line.rfind("  ", 0) == 0 && line[2] != ' ') {
        size_t gap = line.find("  ", 2);
        EXPECT_NE(gap, std::string::npos) << line;
        if (gap == std::string::npos) break;
        out.push_back({line.substr(2, gap - 2), trimmed(line.substr(gap))});
    }
    return out;
}

std::vector<std::string> synopses(const std::vector<Listed>& lines) {
    std::vector<std::string> out;
    for (const Listed& l : lines) out.push_back(l.synopsis);
    return out;
}

// What the program prints for --help and --list-commands, and that it starts
// no game for either.
std::string printed(const std::string& option) {
    HostOptions o;
    std::string error;
    EXPECT_TRUE(parseHostOptions({option, "--writable", "/nonexistent/mp"}, o, error)) << error;
    testing::internal::CaptureStdout();
    EXPECT_EQ(runHost(o), 0) << option;
    return testing::internal::GetCapturedStdout();
}

const std::string kDesktopReadme = readText(MP_SOURCE_DIR "/desktop/README.md");
const std::string kRootReadme = readText(MP_SOURCE_DIR "/README.md");

TEST(HostReadme, OptionsTableIsTheUsage) {
    std::vector<Listed> usage = listed(printed("--help"), "usage: mellowpine [options]");
    std::vector<Row> rows = tableAfter(kDesktopReadme, "## Options");
    ASSERT_GT(usage.size(), 20u);
    EXPECT_EQ(synopses(rows), synopses(usage));

    // A default the usage states is the one the README row states.
    for (const Listed& option : usage) {
        size_t at = option.help.find("(default ");
        if (at == std::string::npos || option.help.compare(at, 10, "(default: ") == 0) continue;
        std::string value = option.help.substr(at + 9, option.help.find(')', at) - at - 9);
        for (const Row& row : rows) {
            if (row.synopses.front() != option.synopsis) continue;
            EXPECT_NE(row.meaning.find("default " + value), std::string::npos)
                << option.synopsis << ": the README does not say default " << value;
        }
    }
}

TEST(HostReadme, ScriptCommandTableIsTheCommandList) {
    std::vector<Listed> commands = listed(printed("--list-commands"), "");
    ASSERT_GT(commands.size(), 15u);
    EXPECT_EQ(synopses(tableAfter(kDesktopReadme, "## Scripts")), synopses(commands));
}

// The root README keeps a short table and points to the full one.
TEST(HostReadme, RootReadmeNamesRealOptionsAndPointsToTheFullList) {
    std::vector<std::string> usage = synopses(listed(hostUsage(), "usage: mellowpine [options]"));
    std::vector<std::string> rootRows =
        synopses(tableAfter(kRootReadme, "## Host options and scripts"));
    ASSERT_GT(rootRows.size(), 10u);
    for (const std::string& option : rootRows)
        EXPECT_NE(std::find(usage.begin(), usage.end(), option), usage.end())
            << option << " is in README.md but not in --help";
    EXPECT_NE(kRootReadme.find("[desktop/README.md](desktop/README.md)"), std::string::npos);
}

}  // namespace
