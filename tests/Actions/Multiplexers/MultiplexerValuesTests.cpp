/*
 * Checks the value types and text parsers behind multiplexer focus on fixed inputs, without a
 * running tmux server. Table tests pair each input with the value expected from it, and the parser
 * tests mix well-formed lines with malformed ones to pin which are dropped and which are kept in
 * part. The last test looks up the tmux binary through small shell scripts in a temporary folder.
 * That lookup remembers its answer for the whole process, so the test clears it before, between
 * and after its steps.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

#include <optional>
#include <string>
#include <vector>

#include "Actions/Multiplexers/MultiplexerFocus.hpp"
#include "Actions/Multiplexers/MultiplexerLayers.hpp"
#include "Actions/Multiplexers/TmuxControl.hpp"
#include "tests/Support/TempHome.hpp"

namespace brimlatch {
namespace {

using Environment = std::map<std::string, std::string>;

// Matching is exact and case-sensitive: "herdr-core" gives a kind, while the enumerator's own
// spelling "herdrCore" and the capitalised "Tmux" give nullopt.
TEST(MultiplexerValues, KindsAreBuiltFromTheirExactRawValuesOnly) {
    EXPECT_EQ(multiplexerKind("tmux"), MultiplexerKind::tmux);
    EXPECT_EQ(multiplexerKind("herdr"), MultiplexerKind::herdr);
    EXPECT_EQ(multiplexerKind("herdr-core"), MultiplexerKind::herdrCore);
    EXPECT_EQ(multiplexerKind("herdrCore"), std::nullopt);
    EXPECT_EQ(multiplexerKind("Tmux"), std::nullopt);
}

TEST(MultiplexerValues, AHerdrCorePaneNeedsBothVariablesNotEmpty) {
    struct Case {
        Environment environment;
        std::optional<MultiplexerPane> expected;
    };
    // The terminal identifier becomes the third member and the socket path the fourth. An empty
    // variable counts like a missing one, so no pane is ever expected with half of the pair.
    const MultiplexerPane named{MultiplexerKind::herdrCore, 0, "t-7", "/run/hc.sock"};
    for (const Case& c : std::vector<Case>{
             {{{"HC_TERMINAL_ID", "t-7"}, {"HC_TERMINAL_SOCKET", "/run/hc.sock"}}, named},
             {{{"HC_TERMINAL_ID", "t-7"}, {"HC_TERMINAL_SOCKET", ""}}, std::nullopt},
             {{{"HC_TERMINAL_ID", ""}, {"HC_TERMINAL_SOCKET", "/run/hc.sock"}}, std::nullopt},
             {{{"HC_TERMINAL_ID", "t-7"}}, std::nullopt},
             {{}, std::nullopt},
         }) {
        EXPECT_EQ(MultiplexerPane::herdrCoreTerminal(c.environment), c.expected);
    }
}

// On a tie the position in the list decides, not the process number: {alsoEarly, early}, both at
// 100, gives alsoEarly. A client without a date loses to a dated one even when it comes first, and
// if none has a date the first is taken.
TEST(MultiplexerValues, TheMostRecentlyActiveClientWinsAndTheEarlierOneATie) {
    const MultiplexerClient early{1, "pts/1", Date{100}};
    const MultiplexerClient alsoEarly{2, "pts/2", Date{100}};
    const MultiplexerClient late{3, "pts/3", Date{200}};
    const MultiplexerClient never{4, "pts/4", std::nullopt};
    const MultiplexerClient neverEither{5, std::nullopt, std::nullopt};
    struct Case {
        std::vector<MultiplexerClient> clients;
        std::optional<MultiplexerClient> expected;
    };
    for (const Case& c : std::vector<Case>{
             {{}, std::nullopt},
             {{early}, early},
             {{early, alsoEarly}, early},
             {{alsoEarly, early}, alsoEarly},
             {{never, early}, early},
             {{early, late, alsoEarly}, late},
             {{never, neverEither}, never},
         }) {
        EXPECT_EQ(MultiplexerClient::mostRecentlyActive(c.clients), c.expected);
    }
}

// tmux sets TMUX to the socket path and two numbers, separated by commas. Text without a comma is
// taken whole, while nothing before the comma gives nullopt rather than an empty path.
TEST(MultiplexerValues, TheSocketPathIsTheTextBeforeTheFirstCommaOfTMUX) {
    EXPECT_EQ(MultiplexerFocus::tmuxSocketPath("/tmp/t/default,123,0"), "/tmp/t/default");
    EXPECT_EQ(MultiplexerFocus::tmuxSocketPath("/tmp/t/default"), "/tmp/t/default");
    EXPECT_EQ(MultiplexerFocus::tmuxSocketPath(",1,2"), std::nullopt);
    EXPECT_EQ(MultiplexerFocus::tmuxSocketPath(""), std::nullopt);
}

TEST(TmuxParsing, ClientLinesGiveProcessTerminalAndLastActivity) {
    // A line is dropped when its first piece is no number (x12) or when nothing follows the number
    // (416). Other gaps cost only their own field: 413 has no time, "soon" is not a time, and
    // "/dev/" leaves no terminal name. The "/dev/" prefix is optional, and a sign before the
    // number is accepted.
    auto clients = TmuxControl::parseClients(
        "412 /dev/ttys003 60\n"
        "413 /dev/pts/4\n"
        "x12 /dev/pts/5 60\n"
        "\n"
        "414 /dev/ 70\n"
        "+415 pts/6 1700000000.5\n"
        "416\n"
        "-417 /dev/pts/7 soon\n");
    std::vector<MultiplexerClient> expected{
        {412, "ttys003", Date::fromUnixSeconds(60)},
        {413, "pts/4", std::nullopt},
        {414, std::nullopt, Date::fromUnixSeconds(70)},
        {415, "pts/6", Date::fromUnixSeconds(1700000000.5)},
        {-417, "pts/7", std::nullopt},
    };
    EXPECT_EQ(clients, expected);
    EXPECT_TRUE(TmuxControl::parseClients("").empty());
}

TEST(TmuxParsing, HoldersAreTheClientsOfEverySessionThePaneIsIn) {
    // Clients 412 ($0), 413 ($1), 414 ($2); pane %3 sits in $0 and, linked,
    // in $2; %4 only in $1.
    const std::string listing =
        "412 $0\n413 $1\n414 $2\n%3 $0\n%4 $1\n%3 $2\n415\n416 $9 extra\nx $0\n";
    struct Case {
        std::string pane;
        std::vector<std::int64_t> expected;
    };
    // Holders come from joining the two line forms on the session. "x $0" shares session $0 with
    // %3 but adds no holder, because x is not a process number. A pane the listing doesn't name
    // gives an empty list.
    for (const Case& c : std::vector<Case>{
             {"%3", {412, 414}},
             {"%4", {413}},
             {"%9", {}},
         }) {
        EXPECT_EQ(TmuxControl::parseHolders(listing, c.pane), c.expected) << c.pane;
    }
    EXPECT_TRUE(TmuxControl::parseHolders("", "%3").empty());
}

TEST(TmuxParsing, ThePaneHoldingAProcessOfTheChainIsFoundOnTwoPieceLinesOnly) {
    const std::string listing = "%1 100\n%2 200\n%3 300 extra\n%4 x\n%5 400\n";
    struct Case {
        std::vector<std::int64_t> chain;
        std::optional<std::string> expected;
    };
    // In the first case 300 stands only on a three-piece line, so the search goes on and 200 gives
    // %2. In the third, 400 comes first in the chain, but the line of 100 comes first in the
    // listing.
    for (const Case& c : std::vector<Case>{
             {{300, 200}, "%2"},
             {{300}, std::nullopt},  // only on a three-piece line
             {{400, 100}, "%1"},     // the listing's order decides
             {{}, std::nullopt},
             {{999}, std::nullopt},
         }) {
        EXPECT_EQ(TmuxControl::pane(c.chain, listing), c.expected);
    }
}

TEST(TmuxParsing, AViewGivesThePaneAndTheTitleOnlyWhenTmuxSetsOne) {
    using View = TmuxControl::View;
    struct Case {
        std::string output;
        std::optional<View> expected;
    };
    // The second piece is a flag, and 0 drops the title even when text follows. With 1, the title
    // is the rest of the line, trimmed at both ends with inner double spaces kept; a blank rest
    // counts as no title. A pane without its % or a line without the flag gives no view at all.
    for (const Case& c : std::vector<Case>{
             {"%3 1 vim: notes on  main\n", View{"%3", "vim: notes on  main"}},
             {"%3 0 vim: notes\n", View{"%3", std::nullopt}},
             {"%3 1\n", View{"%3", std::nullopt}},
             {"%3 1  \t\n", View{"%3", std::nullopt}},
             {"%3 1 \tpadded\t \n", View{"%3", "padded"}},
             {"3 1 title\n", std::nullopt},
             {"%3\n", std::nullopt},
             {"", std::nullopt},
         }) {
        EXPECT_EQ(TmuxControl::parseView(c.output), c.expected) << c.output;
    }
}

TEST(TmuxParsing, TheServerSocketIsTheFirstListeningOneWithAPath) {
    using Socket = ProcessFacts::UnixSocket;
    // The second member is 0 for the entries treated as listening. "/tmp/a" has 9 and is passed
    // over, the next has no path, and "/tmp/s" comes before "/tmp/t".
    EXPECT_EQ(TmuxControl::serverSocket({Socket{1, 9, "/tmp/a"}, Socket{2, 0, std::nullopt},
                                         Socket{3, 0, "/tmp/s"}, Socket{4, 0, "/tmp/t"}}),
              "/tmp/s");
    EXPECT_EQ(TmuxControl::serverSocket({Socket{1, 9, "/tmp/a"}}), std::nullopt);
}

// A login shell that logs each run and answers `answer` to "command -v tmux".
std::string fakeShell(const testing::TempFolder& folder, const std::string& answer) {
    auto shell = folder / "shell";
    // The script exits with 0 whatever it was asked, so a missing tmux shows only in the answer's
    // text. A second call in the same folder replaces the script but leaves the log, so runs()
    // counts across both.
    std::ofstream(shell) << "#!/bin/sh\necho run >> '" << (folder / "runs").string()
                         << "'\n[ \"$1 $2\" = '-lc command -v tmux' ] && echo '" << answer
                         << "'\nexit 0\n";
    ::chmod(shell.c_str(), 0755);
    return shell.string();
}

// Before the first run there is no log file; getline then fails at once and the count is 0.
int runs(const testing::TempFolder& folder) {
    std::ifstream log(folder / "runs");
    int count = 0;
    for (std::string line; std::getline(log, line);) {
        ++count;
    }
    return count;
}

TEST(TmuxBinary, TheLoginShellsAnswerIsRememberedAndAMissingOneAskedAgain) {
    testing::TempFolder folder;
    auto tmux = folder / "bin" / "tmux";
    std::filesystem::create_directories(tmux.parent_path());
    std::ofstream(tmux) << "#!/bin/sh\n";
    ::chmod(tmux.c_str(), 0755);
    // A fixed place that does not exist, which forces the lookup on to the shell.
    const std::vector<std::string> nowhere{(folder / "missing" / "tmux").string()};

    TmuxControl::forgetBinaryForTesting();
    auto nothing = fakeShell(folder, "  ");
    // A blank answer is not remembered, so two lookups cost two shell runs.
    EXPECT_EQ(TmuxControl::locateBinary(nowhere, nothing), std::nullopt);
    EXPECT_EQ(TmuxControl::locateBinary(nowhere, nothing), std::nullopt);
    EXPECT_EQ(runs(folder), 2);

    // The spaces around the path must be trimmed. The first lookup is the third run in the log;
    // the second is answered from memory and leaves the count at 3.
    auto finds = fakeShell(folder, " " + tmux.string() + " ");
    EXPECT_EQ(TmuxControl::locateBinary(nowhere, finds), tmux.string());
    EXPECT_EQ(TmuxControl::locateBinary(nowhere, finds), tmux.string());
    EXPECT_EQ(runs(folder), 3);

    // A fixed place is taken without asking the shell.
    TmuxControl::forgetBinaryForTesting();
    EXPECT_EQ(TmuxControl::locateBinary({tmux.string()}, finds), tmux.string());
    EXPECT_EQ(runs(folder), 3);
    // The remembered path lies in this test's own folder and must not reach later tests in the
    // same process.
    TmuxControl::forgetBinaryForTesting();
}

}  // namespace
}  // namespace brimlatch
