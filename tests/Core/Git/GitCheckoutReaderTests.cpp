/*
 * Tests how GitCheckoutReader finds the checkout a folder belongs to and reads its branch. The
 * fixture's tests use a repository and a linked worktree made by the real git program, while
 * others write ".git" folders and link files by hand to get odd layouts. The last two tables feed
 * text straight to the parsing functions, with no disk involved. A found checkout is compared by
 * branch, linked flag and folder name, and a missing branch is a valid result, distinct from
 * finding no checkout.
 */
#include "Core/Git/GitCheckoutReader.hpp"

#include <gtest/gtest.h>

#include "tests/Support/Fixtures.hpp"
#include "tests/Support/ProcessRunner.hpp"
#include "tests/Support/TempHome.hpp"

namespace brimlatch {
namespace {

namespace fs = std::filesystem;
using testing::TempFolder;

// Runs git inside a folder, cut off from the machine's own settings: HOME points at that folder
// and the system configuration is turned off. The author and committer variables are needed
// because a commit fails without an identity. A failing command ends only this helper, since
// ASSERT_EQ returns from the function it stands in; the caller carries on.
void git(const fs::path& in, const std::vector<std::string>& arguments) {
    std::vector<std::string> all{"-C", in.string()};
    all.insert(all.end(), arguments.begin(), arguments.end());
    testing::RunOptions options;
    options.environment = {{"GIT_AUTHOR_NAME", "t"},     {"GIT_AUTHOR_EMAIL", "t@example.com"},
                           {"GIT_COMMITTER_NAME", "t"},  {"GIT_COMMITTER_EMAIL", "t@example.com"},
                           {"GIT_CONFIG_NOSYSTEM", "1"}, {"HOME", in.string()}};
    auto result = testing::runProgram("/usr/bin/git", all, options);
    ASSERT_EQ(result.exitCode, 0) << result.err;
}

/// A real repository on branch "main" with one commit and a linked worktree
/// on branch "feature".
class GitRepository : public ::testing::Test {
  protected:
    void SetUp() override {
        // This also creates the repository folder itself, which "git -C" needs to exist.
        fs::create_directories(repository / "a/b/c");
        git(repository, {"init", "-q", "-b", "main"});
        testing::writeFixture(repository / "README", "x");
        git(repository, {"add", "README"});
        git(repository, {"commit", "-q", "-m", "first"});
        // Adding a worktree on a new branch needs a commit to start from, so this follows the
        // first commit.
        git(repository, {"worktree", "add", "-q", "-b", "feature", (folder / "wt").string()});
        fs::create_directories(folder / "wt/src");
    }
    TempFolder folder;
    // Declared after folder because its initializer uses it, and members are initialized in the
    // order of declaration.
    fs::path repository = folder / "repo";
};

TEST_F(GitRepository, aFolderDeepInsideFindsTheRepository) {
    auto found = GitCheckoutReader::checkout((repository / "a/b/c").string(), 40);
    EXPECT_EQ(found, (GitCheckout{"main", false, "repo"}));
    // The path leads back up to "a", so dot-dot parts in the start path must not upset the upward
    // walk.
    EXPECT_EQ(GitCheckoutReader::checkout((repository / "a/b/c/../..").string(), 40),
              (GitCheckout{"main", false, "repo"}));
}

TEST_F(GitRepository, aLinkedWorktreeReportsItsOwnBranch) {
    auto found = GitCheckoutReader::checkout((folder / "wt/src").string(), 40);
    EXPECT_EQ(found, (GitCheckout{"feature", true, "wt"}));
}

TEST_F(GitRepository, depthCountsTheFoldersExamined) {
    auto start = (repository / "a/b/c").string();
    EXPECT_EQ(GitCheckoutReader::checkout(start, 0), std::nullopt);
    // The walk from the start is c, b, a, repo: the repository is the fourth folder, so a limit of
    // 3 stops at "a", and a limit of 0 examines nothing.
    EXPECT_EQ(GitCheckoutReader::checkout(start, 3), std::nullopt);
    EXPECT_TRUE(GitCheckoutReader::checkout(start, 4));
}

TEST_F(GitRepository, aDetachedHeadHasNoBranch) {
    // HEAD now holds a commit id in place of a "ref:" line. The checkout is still found, only
    // without a branch.
    git(repository, {"checkout", "-q", "--detach"});
    EXPECT_EQ(GitCheckoutReader::checkout(repository.string(), 40),
              (GitCheckout{std::nullopt, false, "repo"}));
}

TEST(GitCheckoutReader, linkFilesAndOddLayouts) {
    TempFolder folder;
    // A relative gitdir line is taken from the folder holding the ".git" file.
    fs::create_directories(folder / "store/worktrees/x");
    testing::writeFixture(folder / "store/worktrees/x/HEAD", "ref: refs/heads/topic\n");
    testing::writeFixture(folder / "checkout/.git", "gitdir: ../store/worktrees/x\n");
    // From "checkout", the relative line leads to store/worktrees/x, whose path makes it linked.
    // The name comes from the folder holding the ".git" file, not from the folder it points to.
    EXPECT_EQ(GitCheckoutReader::checkout((folder / "checkout").string(), 40),
              (GitCheckout{"topic", true, "checkout"}));

    // A repository kept in a folder named "worktrees" counts as linked: only
    // the path is tested.
    fs::create_directories(folder / "worktrees/plain/.git");
    testing::writeFixture(folder / "worktrees/plain/.git/HEAD", "ref: refs/heads/main");
    EXPECT_EQ(GitCheckoutReader::checkout((folder / "worktrees/plain").string(), 40),
              (GitCheckout{"main", true, "plain"}));

    // A ".git" file whose first gitdir line is empty stands for nothing.
    testing::writeFixture(folder / "broken/.git", "gitdir:   \ngitdir: /elsewhere\n");
    EXPECT_EQ(GitCheckoutReader::resolveGitDirectory(folder / "broken/.git"), std::nullopt);

    // A link to a folder that does not exist still names it; its HEAD is
    // unreadable, so there is no branch.
    testing::writeFixture(folder / "dangling/.git", "gitdir: /no/such/git\n");
    EXPECT_EQ(GitCheckoutReader::checkout((folder / "dangling").string(), 40),
              (GitCheckout{std::nullopt, false, "dangling"}));
}

TEST(GitCheckoutReader, aBranchThatIsNotUTF8IsRepairedWhereItIsRead) {
    TempFolder folder;
    fs::create_directories(folder / "repo/.git");
    // The byte e9 opens a longer sequence that "-" cannot continue, so it becomes one replacement
    // character. The bytes ff and fe never occur in UTF-8, and each gets its own.
    testing::writeFixture(folder / "repo/.git/HEAD", "ref: refs/heads/caf\xe9-\xff\xfe\n");
    EXPECT_EQ(GitCheckoutReader::checkout((folder / "repo").string(), 40),
              (GitCheckout{"caf\uFFFD-\uFFFD\uFFFD", false, "repo"}));
}

TEST(GitCheckoutReader, gitDirectoryFromLinkFileText) {
    struct Case {
        std::string text;
        std::optional<fs::path> expected;
    };
    // The first "gitdir:" line decides, even when its value is empty, so a later one is not a
    // fallback. White space around the key and value is trimmed. Absolute paths are taken as they
    // are; relative ones are joined to the base and normalized, as "../r/.git" from /base/x gives
    // /base/r/.git.
    const Case cases[] = {
        {"gitdir: /r/.git/worktrees/w\n", fs::path("/r/.git/worktrees/w")},
        {"  \tgitdir:\t../r/.git  \n", fs::path("/base/r/.git")},
        {"\n\nother: x\ngitdir: sub/./g\n", fs::path("/base/dir/sub/g")},
        {"gitdir:\ngitdir: /later\n", std::nullopt},
        {"nothing here", std::nullopt},
        {"", std::nullopt},
        {"gitdir: /a\ngitdir: /b", fs::path("/a")},
    };
    for (const auto& c : cases) {
        // The row with "sub/" gets a base of its own, so that sub/./g comes out as
        // /base/dir/sub/g; the other rows use /base/x.
        auto base =
            c.text.find("sub/") != std::string::npos ? fs::path("/base/dir") : fs::path("/base/x");
        EXPECT_EQ(GitCheckoutReader::gitDirectory(c.text, base), c.expected) << c.text;
    }
}

TEST(GitCheckoutReader, branchInHead) {
    struct Case {
        std::string head;
        std::optional<std::string> branch;
    };
    // A branch needs a lower-case "ref:", then "refs/heads/" with something after it. Space after
    // the colon is optional, and slashes within the name are kept, as in feature/x. A bare commit
    // id or a remote ref gives no branch.
    const Case cases[] = {
        {"ref: refs/heads/main\n", "main"},
        {"  ref:\trefs/heads/feature/x  \n\n", "feature/x"},
        {"ref:refs/heads/a", "a"},
        {"3f786850e387550fdab836ed7e6dc881de23001b\n", std::nullopt},
        {"ref: refs/remotes/origin/main", std::nullopt},
        {"ref: refs/heads/", std::nullopt},
        {"", std::nullopt},
        {"REF: refs/heads/main", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(GitCheckoutReader::branchInHead(c.head), c.branch) << c.head;
    }
}

}  // namespace
}  // namespace brimlatch
