/*
 * Checks what happens to a link clicked in a message: passed on as an address, opened as a file,
 * shown in its folder, or dropped. Each test calls open() on real files in a temporary project
 * folder, with a workspace that only writes down the requests it gets. A test can therefore
 * compare both the returned result and the exact request, and nothing is really opened.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "Actions/Desktop/MessageLinkOpener.hpp"
#include "tests/Support/Fixtures.hpp"
#include "tests/Support/TempHome.hpp"

namespace brimlatch {
namespace {

using Result = MessageLinkOpener::Result;

/// Records what the desktop was asked to do.
class RecordingWorkspace : public DesktopWorkspace {
  public:
    // Keeps growing over the calls of one test, so loops clear it before each case.
    std::vector<std::string> requests;
    void openURL(const std::string& url) override { requests.push_back("url " + url); }
    void openPath(const std::string& path) override { requests.push_back("open " + path); }
    void reveal(const std::string& path) override { requests.push_back("reveal " + path); }
};

class MessageLinkOpenerTest : public ::testing::Test {
  protected:
    testing::TempFolder project;
    RecordingWorkspace workspace;

    // The targets have to exist, since links to nothing are discarded. They differ in what gives
    // them away: run-me has only its executable permission, Installer.dmg and SETUP.SH only their
    // extension, the latter in capitals. Tool.app is a folder that still counts as a program.
    void SetUp() override {
        testing::writeFixture(project / "notes.txt", "notes");
        testing::writeExecutable(project / "build.sh", "#!/bin/sh\n");
        testing::writeFixture(project / "Installer.dmg", "");
        testing::writeFixture(project / "SETUP.SH", "");
        testing::writeExecutable(project / "run-me", "#!/bin/sh\n");
        testing::writeFixture(project / "launcher.desktop", "[Desktop Entry]\n");
        std::filesystem::create_directories(project / "Tool.app" / "Contents");
        std::filesystem::create_directories(project / "src");
    }

    // The project folder is passed as the base, so a link such as "notes.txt" resolves inside it.
    Result open(const std::string& url, bool revealsFolders = false,
                bool onAnotherMachine = false) {
        return MessageLinkOpener::open(url, project.path().string(), revealsFolders,
                                       onAnotherMachine, workspace);
    }
    std::string path(const std::string& name) const { return (project / name).string(); }
};

TEST_F(MessageLinkOpenerTest, PlainFilesOpenAndTargetsThatRunSomethingAreRevealed) {
    struct Case {
        std::string link;
        bool revealsFolders;
        std::string request;
    };
    // The folder flag matters only for plain folders: src changes from open to reveal, while
    // Tool.app is revealed either way.
    const std::vector<Case> cases = {
        {"notes.txt", false, "open " + path("notes.txt")},
        {"build.sh", false, "reveal " + path("build.sh")},
        {"Installer.dmg", false, "reveal " + path("Installer.dmg")},
        {"SETUP.SH", false, "reveal " + path("SETUP.SH")},
        {"run-me", false, "reveal " + path("run-me")},
        {"launcher.desktop", false, "reveal " + path("launcher.desktop")},
        {"Tool.app", false, "reveal " + path("Tool.app")},
        {"Tool.app", true, "reveal " + path("Tool.app")},
        {"src", false, "open " + path("src")},
        {"src", true, "reveal " + path("src")},
    };
    for (const auto& c : cases) {
        workspace.requests.clear();
        EXPECT_EQ(open(c.link, c.revealsFolders), Result::handled) << c.link;
        EXPECT_EQ(workspace.requests, std::vector<std::string>{c.request}) << c.link;
    }
}

TEST_F(MessageLinkOpenerTest, OnlyWebAndMailAddressesGoToOtherApplications) {
    struct Case {
        std::string link;
        Result result;
        std::vector<std::string> requests;
    };
    // The scheme is compared without regard to case, yet the link is handed on exactly as written.
    // "-x" has no scheme and names no file in the project, so it is dropped as well.
    const std::vector<Case> cases = {
        {"https://example.com/a?b=c", Result::handled, {"url https://example.com/a?b=c"}},
        {"HTTP://example.com", Result::handled, {"url HTTP://example.com"}},
        {"mailto:someone@example.com", Result::handled, {"url mailto:someone@example.com"}},
        // Schemes whose handlers may start programs are never handed on.
        {"vscode://file/etc/passwd", Result::discarded, {}},
        {"javascript:alert(1)", Result::discarded, {}},
        {"smb://server/share", Result::discarded, {}},
        {"ssh://host", Result::discarded, {}},
        {"-x", Result::discarded, {}},
    };
    for (const auto& c : cases) {
        workspace.requests.clear();
        EXPECT_EQ(open(c.link), c.result) << c.link;
        EXPECT_EQ(workspace.requests, c.requests) << c.link;
    }
}

TEST_F(MessageLinkOpenerTest, ASessionOnAnotherMachineOpensOnlyAddresses) {
    EXPECT_EQ(open("https://example.com", false, true), Result::handled);
    // The file does exist in this project and would open for a local session. A path from another
    // machine says nothing about the files here, so it is not even looked up as one.
    EXPECT_EQ(open("notes.txt", false, true), Result::discarded);
    EXPECT_EQ(workspace.requests, std::vector<std::string>{"url https://example.com"});
}

TEST_F(MessageLinkOpenerTest, ALinkToNothingIsDiscarded) {
    EXPECT_EQ(open("missing.txt"), Result::discarded);
    EXPECT_EQ(open("file://" + path("missing.txt")), Result::discarded);
    EXPECT_TRUE(workspace.requests.empty());
    // A file address follows the same rules as a relative path, so the script is revealed, not
    // opened. The list was empty up to here, which lets the last check expect exactly one request.
    EXPECT_EQ(open("file://" + path("build.sh")), Result::handled);
    EXPECT_EQ(workspace.requests, std::vector<std::string>{"reveal " + path("build.sh")});
}

}  // namespace
}  // namespace brimlatch
