/*
 * Tests how inline Markdown text is cut into styled runs and which of those runs carry a link. A
 * temporary project folder holding one file and one directory stands behind the tests, because a
 * plain path has to exist there to be linked, while a Markdown link needs no folder. The remaining
 * tests check that tags stay as text and that very long runs of markup characters still give a
 * result.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "Conversation/Prose/ProseLinks.hpp"
#include "tests/Support/Fixtures.hpp"
#include "tests/Support/TempHome.hpp"

namespace brimlatch {
namespace {

class ProseLinksTest : public ::testing::Test {
  protected:
    testing::TempFolder project;

    void SetUp() override {
        testing::writeFixture(project / "a.txt", "a");
        std::filesystem::create_directories(project / "src");
    }

    // The linked pieces of the styled text, as "text -> url".
    std::vector<std::string> links(const std::string& text,
                                   std::optional<std::string> folder = std::nullopt) {
        // An unset folder means the project here, so a test that wants no folder at all has to
        // call inlineText itself.
        if (!folder)
            folder = project.path().string();
        std::vector<std::string> result;
        for (const auto& run : ProseLinks::inlineText(text, folder, MessageLink::fileKind).runs) {
            if (run.link)
                result.push_back(run.text + " -> " + *run.link);
        }
        return result;
    }
};

TEST_F(ProseLinksTest, LinksPathsThatExistUnderTheFolder) {
    struct Case {
        std::string text;
        std::vector<std::string> links;
    };
    // A full stop after a path in prose is left out of the link, while a comma inside a code span
    // keeps the path from linking. A code span of several words links just the path it starts
    // with.
    const std::vector<Case> cases = {
        {"see a.txt.", {}},  // a bare file name has no slash: not path-like
        {"see ./a.txt.", {"./a.txt -> ./a.txt"}},
        {"open src/ and ./src now", {"./src -> ./src"}},
        {"`a.txt`", {}},  // nor in a code span
        {"`./a.txt`", {"./a.txt -> ./a.txt"}},
        {"`./a.txt more words`", {"./a.txt -> ./a.txt"}},
        {"`./a.txt,`", {}},
        {"`a.txt,`", {}},
        {"see ./missing.txt", {}},
        {"[./a.txt](https://example.com)", {"./a.txt -> https://example.com"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(links(c.text), c.links) << c.text;
    }
}

TEST_F(ProseLinksTest, WithoutAFolderOnlyMarkdownLinksShow) {
    // Without this check the loop below would also pass on an empty result.
    EXPECT_TRUE(ProseLinks::inlineText("`./a.txt` and ./a.txt", std::nullopt, MessageLink::fileKind)
                    .runs.size() > 0);
    for (const auto& run :
         ProseLinks::inlineText("`./a.txt` and ./a.txt", std::nullopt, MessageLink::fileKind).runs)
        EXPECT_FALSE(run.link) << run.text;
    auto styled = ProseLinks::inlineText("[x](https://example.com)", std::nullopt, {});
    ASSERT_EQ(styled.runs.size(), 1u);
    EXPECT_EQ(styled.runs[0].link, "https://example.com");
}

TEST_F(ProseLinksTest, KeepsTagsAsText) {
    auto styled =
        ProseLinks::inlineText("<img src=\"http://127.0.0.1:9/x\"> ![i](http://127.0.0.1:9/y)",
                               project.path().string(), MessageLink::fileKind);
    EXPECT_EQ(styled.plainText(), "<img src=\"http://127.0.0.1:9/x\"> i");
}

TEST_F(ProseLinksTest, ReadsHostileInlineText) {
    // At the start of a line these could be read as 60'000 nested block quotes; as inline text
    // they must come back unchanged.
    const std::string quotes(60'000, '>');
    EXPECT_EQ(ProseLinks::inlineText(quotes, project.path().string(), {}).plainText(), quotes);
    const std::string pipes(64 * 1024, '|');
    EXPECT_EQ(ProseLinks::inlineText(pipes, project.path().string(), {}).plainText(), pipes);
    const std::string brackets = std::string(20'000, '[') + std::string(20'000, '*');
    EXPECT_FALSE(ProseLinks::inlineText(brackets, std::nullopt, {}).plainText().empty());
}

}  // namespace
}  // namespace brimlatch
