// A question an agent holds open is answered from the running panel: the
// whole start-up runs in a second run of this program on a desktop of its
// own (Xvfb and openbox), the real hook helper holds Claude Code's
// AskUserQuestion, and a real click on an option row ends the helper with
// the answer. Screenshots go to the build's screenshots folder.
#include <gtest/gtest.h>

#include <QQuickItem>

#include <filesystem>
#include <nlohmann/json.hpp>

#include "tests/App/Shell/WholeAppDesktop.hpp"
#include "tests/Support/SpindrelRun.hpp"

namespace brimlatch::testing {
namespace {

constexpr const char* questionDesktopVariable = "BRIMLATCH_QUESTION_STARTUP_DESKTOP";

TEST(QuestionAtStartUp, aClickOnAnOptionInTheRunningPanelAnswersTheHeldQuestion) {
    runOnOwnDesktop(questionDesktopVariable, "QuestionStartUpDesktop.*");
}

class QuestionStartUpDesktop : public WholeAppDesktop {
  protected:
    QuestionStartUpDesktop() : WholeAppDesktop(questionDesktopVariable) {}
};

TEST_F(QuestionStartUpDesktop, stagingIsSentAsTheAnswer) {
    ASSERT_NO_FATAL_FAILURE(startApp());

    const std::string question = "Which deployment target?";
    nlohmann::json payload = {
        {"hook_event_name", "PermissionRequest"},
        {"session_id", "q-1"},
        {"cwd", std::filesystem::current_path().string()},
        {"tool_name", "AskUserQuestion"},
        {"tool_input",
         {{"questions",
           {{{"question", question},
             {"header", "Target"},
             {"multiSelect", false},
             {"options",
              {{{"label", "Production"}}, {{"label", "Staging"}}, {{"label", "Local only"}}}}}}}}}};
    SpindrelRun helper({"--engine", "claude", "--decide-on", "PermissionRequest"}, payload.dump());

    // The bar opens under a click; the card shows the question's rows.
    QQuickItem* staging = openPanelUntil([&] {
        QQuickItem* label = find(content(), [](QQuickItem* item) {
            return item->objectName() == "optionLabel" &&
                   item->property("text").toString() == "Staging";
        });
        while (label && label->objectName() != "optionRow") {
            label = label->parentItem();
        }
        return label;
    });
    ASSERT_TRUE(staging) << "the question's rows never showed";
    // Past any arming, and with the panel settled, before the click.
    pass(1200);
    photograph("panels-question");
    clickAt(staging);
    ASSERT_TRUE(until([&] { return helper.hasEnded(); })) << "the helper still waits";
    auto [out, status] = helper.wait();
    EXPECT_EQ(status, 0);
    auto reply = nlohmann::json::parse(out, nullptr, false);
    ASSERT_TRUE(reply.is_object()) << out;
    const auto& decision = reply["hookSpecificOutput"]["decision"];
    EXPECT_EQ(decision["behavior"], "allow") << out;
    EXPECT_EQ(decision["updatedInput"]["answers"][question], "Staging") << out;

    // The card opens its page. Answered, the session wants nothing of the
    // user, so the page docks the notice of where to reply rather than the
    // session's card.
    QQuickItem* card = nullptr;
    ASSERT_TRUE(until([&] {
        card = find(content(), [](QQuickItem* item) { return item->objectName() == "cardPress"; });
        return card != nullptr;
    }));
    clickAt(card);
    QQuickItem* dock = nullptr;
    EXPECT_TRUE(until([&] {
        dock = find(content(), [](QQuickItem* item) {
            return item->objectName() == "elsewhereDock" && item->isVisible();
        });
        return dock != nullptr;
    })) << "no dock on the page";
    EXPECT_FALSE(find(content(), [](QQuickItem* item) { return item->objectName() == "pageDock"; }))
        << "the answered session's card is still docked";
    pass(800);
    photograph("panels-dock");
}

}  // namespace
}  // namespace brimlatch::testing
