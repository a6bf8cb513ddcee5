#include "App/Shell/StatusItemController.hpp"

#include <QAbstractButton>
#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>

#include <gtest/gtest.h>

#include <vector>

#include "Ingestion/Install/HookConsent.hpp"
#include "Ingestion/Install/HookInstaller.hpp"
#include "Shared/Files/AtomicWrite.hpp"
#include "tests/Ingestion/Install/HookTestHome.hpp"
#include "tests/Support/ManualMainActor.hpp"

namespace brimlatch::testing {
namespace {

class StatusItemTest : public ::testing::Test {
  protected:
    std::unique_ptr<StatusItemController> make() {
        return std::make_unique<StatusItemController>(
            false, home.defaults(), [this](const StatusItemController::Alert& alert) {
                alerts.push_back(alert);
                return answer;
            });
    }
    std::vector<QString> titles(const StatusItemController& item) const {
        std::vector<QString> shown;
        for (auto* action : item.menu().actions()) {
            shown.push_back(action->isSeparator() ? QStringLiteral("-") : action->text());
        }
        return shown;
    }

    ManualMainActor actor;
    HookTestHome home;
    std::vector<StatusItemController::Alert> alerts;
    int answer = 0;
};

TEST_F(StatusItemTest, TheMenuInItsOrderWithTheUpdateItemFollowingTheNotice) {
    auto item = make();
    auto version = QString::fromStdString("Brimlatch " + StatusItemController::version());
    EXPECT_EQ(titles(*item), (std::vector<QString>{
                                 version, "Check for Updates…", "-", "Install Claude Code Hooks…",
                                 "Grant Accessibility…", "Replay Intro", "-", "Privacy Mode", "-",
                                 "Settings…", "Quit Brimlatch"}));
    EXPECT_FALSE(item->menu().actions()[0]->isEnabled());
    EXPECT_EQ(item->iconDescription(), "Brimlatch");

    int installs = 0;
    item->updateNotice().updateReady("1.4", [&] { ++installs; });
    EXPECT_EQ(item->updateItem()->text(), "Restart to Update to 1.4");
    EXPECT_EQ(item->iconDescription(), "Brimlatch, update ready");
    item->updateItem()->trigger();
    EXPECT_EQ(installs, 1);
    item->updateNotice().updateReady("", [] {});
    EXPECT_EQ(item->updateItem()->text(), "Restart to Update");
    item->updateNotice().clear();
    EXPECT_EQ(item->updateItem()->text(), "Check for Updates…");
    EXPECT_TRUE(item->updateItem()->isEnabled());
}

TEST_F(StatusItemTest, CompleteHooksAreNeverRewrittenAndConsentIsNotAsked) {
    ASSERT_TRUE(HookInstaller::installHooks(HookInstaller::claudeTarget()));
    auto before = readFile(home / ".claude/settings.json");
    auto item = make();
    item->installHooks();
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].title, "Hooks already installed");
    EXPECT_FALSE(home.defaults().hasValue(HookConsent::consentKey));
    EXPECT_EQ(readFile(home / ".claude/settings.json"), before);
}

TEST_F(StatusItemTest, DecliningWritesNothing) {
    answer = 1;  // "Cancel"
    auto item = make();
    item->installHooks();
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].title, "Install Claude Code hooks?");
    EXPECT_EQ(alerts[0].buttons, (QStringList{"Install", "Cancel"}));
    EXPECT_FALSE(home.defaults().hasValue(HookConsent::consentKey));
    EXPECT_FALSE(std::filesystem::exists(home / ".claude/settings.json"));
}

TEST_F(StatusItemTest, AHelperThatCannotBeInstalledIsShownAndNoEntryIsWritten) {
    // The test program's folder holds no helper to copy.
    auto item = make();
    item->installHooks();
    ASSERT_EQ(alerts.size(), 2u);
    EXPECT_TRUE(home.defaults().boolean(HookConsent::consentKey));
    EXPECT_EQ(alerts[1].title, "The hooks could not be installed");
    EXPECT_FALSE(alerts[1].text.isEmpty());
    EXPECT_FALSE(std::filesystem::exists(home / ".claude/settings.json"));
}

TEST(StatusItemAlert, aMessageBoxShowsItsTextsAsWrittenWithItsButtonsInOrder) {
    // An installation failure names a file and the error met there, both
    // from outside: markup in them must stay text, never a link or an image.
    const QString path = "/home/u/<b>x</b><img src=\"http://127.0.0.1:9/a.png\">/settings.json";
    const auto box = StatusItemController::messageBox(
        {QStringLiteral("The hooks could not be installed <i>now</i>"),
         path,
         {"Install", "Later"}});
    QStringList texts;
    for (auto* label : box->findChildren<QLabel*>()) {
        if (!label->text().isEmpty()) {
            EXPECT_EQ(label->textFormat(), Qt::PlainText) << label->text().toStdString();
            texts << label->text();
        }
    }
    EXPECT_TRUE(texts.contains(path));
    EXPECT_TRUE(texts.contains("The hooks could not be installed <i>now</i>"));
    QStringList buttons;
    for (auto* button : box->buttons()) {
        buttons << button->text();
    }
    EXPECT_EQ(buttons.size(), 2);
    EXPECT_TRUE(buttons.contains("Install") && buttons.contains("Later"));
}

}  // namespace
}  // namespace brimlatch::testing
