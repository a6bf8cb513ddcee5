/*
 * Checks how XdgDesktopWorkspace turns paths into URIs and program arguments, and which desktop
 * programs it starts to open or reveal something. The first tests call its static functions and
 * compare strings. The fixture's tests put fake setsid, xdg-open and gdbus scripts first on PATH,
 * call the workspace, then read back what the scripts logged. A log file in the temporary folder
 * links the two sides, and calls() must follow an action because it waits for the background work
 * before reading. It also removes the log, so one test can check several actions in turn.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "Platform/Desktop/XdgDesktopWorkspace.hpp"
#include "tests/Support/Fixtures.hpp"
#include "tests/Support/ManualMainActor.hpp"
#include "tests/Support/ScopedEnvironment.hpp"
#include "tests/Support/TempHome.hpp"

namespace brimlatch {
namespace {

TEST(XdgDesktopWorkspace, FileURIsEncodeEverythingThatCouldEndAnArgument) {
    EXPECT_EQ(XdgDesktopWorkspace::fileURI("/home/u/My Notes/a.txt"),
              "file:///home/u/My%20Notes/a.txt");
    // Quotes, commas and brackets have a meaning in the bracketed list that showItemsArguments
    // builds, so they must leave as percent codes.
    EXPECT_EQ(XdgDesktopWorkspace::fileURI("/tmp/it's, \"x\"\\]"),
              "file:///tmp/it%27s%2C%20%22x%22%5C%5D");
    // Encoding works on bytes, not characters: the UTF-8 pair C3 A9 becomes two codes.
    EXPECT_EQ(XdgDesktopWorkspace::fileURI("/tmp/caf\xc3\xa9"), "file:///tmp/caf%C3%A9");
    EXPECT_EQ(XdgDesktopWorkspace::fileURI("/-rf"), "file:///-rf");
}

TEST(XdgDesktopWorkspace, TheFileManagerIsAskedForTheOneItem) {
    auto arguments = XdgDesktopWorkspace::showItemsArguments("/tmp/a b'");
    ASSERT_EQ(arguments.size(), 10u);
    EXPECT_EQ(arguments[7], "org.freedesktop.FileManager1.ShowItems");
    // The quote in the name arrives as %27, so it cannot close the quoted string around the URI.
    EXPECT_EQ(arguments[8], "['file:///tmp/a%20b%27']");
    EXPECT_EQ(arguments[9], "");
}

TEST(XdgDesktopWorkspace, TheParentFolderIsWhatOpensWithoutAFileManager) {
    EXPECT_EQ(XdgDesktopWorkspace::parentFolder("/home/u/file.txt"), "/home/u");
    EXPECT_EQ(XdgDesktopWorkspace::parentFolder("/home/u/folder/"), "/home/u");
    EXPECT_EQ(XdgDesktopWorkspace::parentFolder("/top"), "/");
    EXPECT_EQ(XdgDesktopWorkspace::parentFolder("/"), "/");
}

/// The desktop's programs replaced by fakes that log the arguments they were
/// started with, one per line, each call ended by "--". The fake "setsid"
/// runs its program in the foreground, so every call has been logged once
/// the background work is drained.
class XdgDesktopWorkspaceProgramsTest : public ::testing::Test {
  protected:
    testing::ManualMainActor actor;
    testing::TempFolder folder;
    testing::ScopedEnvironment environment;
    XdgDesktopWorkspace workspace;

    void SetUp() override {
        // printf reuses its format for each argument, and the quoted "$@" keeps an argument with
        // blanks on one line, so a wrongly split argument shows up as extra lines.
        const std::string log = "printf '%s\\n' \"$(basename \"$0\")\" \"$@\" -- >> " +
                                (folder / "calls.log").string() + "\n";
        testing::writeExecutable(folder / "bin/setsid",
                                 "#!/bin/sh\n" + log + "[ \"$1\" = -f ] && shift\nexec \"$@\"\n");
        // The opener also says where its output goes: an application it
        // starts inherits that.
        testing::writeExecutable(folder / "bin/xdg-open",
                                 "#!/bin/sh\n" + log +
                                     "echo \"stdout $(readlink /proc/$$/fd/1)\" >> " +
                                     (folder / "calls.log").string() + "\n");
        // The exit status of cat becomes the fake's own: zero while the status file exists,
        // non-zero once fileManagerAnswers(false) has removed it.
        testing::writeExecutable(
            folder / "bin/gdbus",
            "#!/bin/sh\n" + log + "exec cat " + (folder / "status").string() + " >/dev/null\n");
        // The system folders stay on the path because the scripts themselves need basename, cat
        // and readlink.
        environment.set("PATH", (folder / "bin").string() + ":/usr/bin:/bin");
    }

    /// Whether the file manager answers the bus call.
    void fileManagerAnswers(bool answers) {
        std::filesystem::remove(folder / "status");
        if (answers) {
            testing::writeFixture(folder / "status", "");
        }
    }

    std::vector<std::string> calls() {
        actor.drainBackground();
        std::vector<std::string> lines;
        // The scripts create the log on their first write, so a missing file means that nothing
        // was started.
        if (!std::filesystem::exists(folder / "calls.log")) {
            return lines;
        }
        std::string text = testing::readFixture(folder / "calls.log");
        std::size_t start = 0;
        for (std::size_t end; (end = text.find('\n', start)) != std::string::npos;
             start = end + 1) {
            lines.push_back(text.substr(start, end - start));
        }
        std::filesystem::remove(folder / "calls.log");
        return lines;
    }
};

TEST_F(XdgDesktopWorkspaceProgramsTest, OpeningHandsTheOpenerExactlyOneArgument) {
    const std::string opener = (folder / "bin/xdg-open").string();
    workspace.openPath("/tmp/My File's; rm -rf ~.txt");
    const std::string uri = "file:///tmp/My%20File%27s%3B%20rm%20-rf%20~.txt";
    EXPECT_EQ(calls(), (std::vector<std::string>{"setsid", "-f", opener, uri, "--", "xdg-open", uri,
                                                 "--", "stdout /dev/null"}));

    const std::string url = "https://example.com/?a=1&b=$(id)";
    workspace.openURL(url);
    EXPECT_EQ(calls(), (std::vector<std::string>{"setsid", "-f", opener, url, "--", "xdg-open", url,
                                                 "--", "stdout /dev/null"}));

    // Passed on, this would reach the opener as an option rather than an address, so no program
    // may start at all.
    workspace.openURL("--help");
    EXPECT_TRUE(calls().empty());
}

TEST_F(XdgDesktopWorkspaceProgramsTest, RevealingAsksTheFileManagerThenFallsBackToTheFolder) {
    fileManagerAnswers(true);
    workspace.reveal("/home/u/a b/notes.txt");
    auto logged = calls();
    ASSERT_FALSE(logged.empty());
    EXPECT_EQ(logged.front(), "gdbus");
    EXPECT_NE(std::find(logged.begin(), logged.end(), "['file:///home/u/a%20b/notes.txt']"),
              logged.end());
    EXPECT_EQ(std::find(logged.begin(), logged.end(), "xdg-open"), logged.end());

    fileManagerAnswers(false);
    workspace.reveal("/home/u/a b/notes.txt");
    logged = calls();
    ASSERT_GE(logged.size(), 2u);
    EXPECT_EQ(logged.front(), "gdbus");
    // Counted from the end, the log holds the opener's stdout line, "--", the URI and the name
    // "xdg-open", hence offsets 3 and 4.
    EXPECT_EQ(logged[logged.size() - 3], "file:///home/u/a%20b");
    EXPECT_EQ(logged[logged.size() - 4], "xdg-open");
}

}  // namespace
}  // namespace brimlatch
