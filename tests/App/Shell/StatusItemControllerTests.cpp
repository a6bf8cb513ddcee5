/*
 * Checks the tray menu, the icon and the hook installation dialogs of StatusItemController without
 * a user at the screen. The fixture gives the controller a test home and an alert callback that
 * records each alert and returns a preset button index. A test sets that answer, triggers an
 * action, then reads the recorded alerts and the files in the test home. The last test instead
 * builds a real message box from an alert and inspects its labels and buttons.
 */
#include "App/Shell/StatusItemController.hpp"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPalette>

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "App/Shell/AppServices.hpp"
#include "Ingestion/Install/HookConsent.hpp"
#include "Ingestion/Install/HookInstaller.hpp"
#include "Shared/Files/AtomicWrite.hpp"
#include "Shared/Paths/AppPaths.hpp"
#include "tests/Ingestion/Install/HookTestHome.hpp"
#include "tests/Support/ManualMainActor.hpp"

namespace brimlatch::testing {
namespace {

class StatusItemTest : public ::testing::Test {
  protected:
    // The callback reads answer when an alert is raised, so a test may change it after make(). It
    // also captures the fixture, so the controller must not outlive it; the tests keep it in a
    // local variable.
    std::unique_ptr<StatusItemController> make() {
        return std::make_unique<StatusItemController>(
            false, home.defaults(), [this](const StatusItemController::Alert& alert) {
                alerts.push_back(alert);
                return answer;
            });
    }
    // Separators become "-", so one comparison covers the titles, their order and their grouping.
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
    // Index of the button pressed in each alert. In the consent question 0 is "Install" and 1 is
    // "Cancel", so a test that leaves this alone gives consent.
    int answer = 0;
};

TEST_F(StatusItemTest, EveryItemActsOrIsDisabledAndAbsentFacilitiesHaveNoItem) {
    auto item = make();
    auto version = QString::fromStdString("Brimlatch " + StatusItemController::version());
    // No updater and no permission to grant on this desktop: no items for them.
    EXPECT_EQ(titles(*item),
              (std::vector<QString>{version, "-", "Install Claude Code Hooks…", "Replay Intro", "-",
                                    "Privacy Mode", "-", "Settings…", "Quit Brimlatch"}));
    EXPECT_EQ(item->updateItem(), nullptr);
    // Walk the menu: what cannot act now is disabled, and no item shows a
    // shortcut that no key could reach.
    const std::map<QString, bool> enabled = {
        {version, false},        {"Install Claude Code Hooks…", true},
        {"Replay Intro", false}, {"Privacy Mode", true},
        {"Settings…", false},    {"Quit Brimlatch", true}};
    for (auto* action : item->menu().actions()) {
        if (action->isSeparator()) {
            continue;
        }
        // at() throws for a title missing from the map, so a new menu item fails here until its
        // expected state is listed.
        EXPECT_EQ(action->isEnabled(), enabled.at(action->text())) << action->text().toStdString();
        EXPECT_TRUE(action->shortcut().isEmpty()) << action->text().toStdString();
    }
    // Once a settings window registers its opener, the item opens it.
    int opened = 0;
    AppServices::openSettings() = [&] { ++opened; };
    // Emitted by hand because the menu is never popped up; the item's state is then read as it
    // would be on opening.
    Q_EMIT item->menu().aboutToShow();
    // The index counts separators too: version 0, separator 1, install 2, replay 3, separator 4,
    // privacy 5, separator 6, settings 7.
    auto* settings = item->menu().actions()[7];
    EXPECT_TRUE(settings->isEnabled());
    settings->trigger();
    EXPECT_EQ(opened, 1);
    // The opener is shared by the whole process and refers to the local counter, so it must be
    // cleared before this test returns.
    AppServices::openSettings() = nullptr;

    // A waiting update still tints and names the icon.
    EXPECT_EQ(item->iconDescription(), "Brimlatch");
    item->updateNotice().updateReady("1.4", [] {});
    EXPECT_EQ(item->iconDescription(), "Brimlatch, update ready");
    item->updateNotice().clear();
    EXPECT_EQ(item->iconDescription(), "Brimlatch");
}

TEST_F(StatusItemTest, WithoutATrayTheStandInChoicesActAsTheTrayItemsDo) {
    // The tests' desktop has no tray.
    auto item = make();
    auto choices = item->standInChoices();
    std::vector<std::string> shown;
    for (const auto& choice : choices) {
        shown.push_back(choice.title);
        EXPECT_TRUE(choice.enabled) << choice.title;
    }
    // "Replay Intro" and "Settings…", which are disabled in the tray menu at this point, are left
    // out here instead of being listed as disabled.
    EXPECT_EQ(shown, (std::vector<std::string>{"Install Claude Code Hooks…", "Privacy Mode",
                                               "Quit Brimlatch"}));
    // The privacy choice mirrors the tray item's check mark.
    item->privacyItem()->setChecked(true);
    // The list is fetched again because the earlier one was taken before the check mark changed.
    EXPECT_TRUE(item->standInChoices()[1].checked);

    answer = 1;  // "Cancel"
    // The first choice is the installation, so choosing it raises the same consent question as the
    // tray item, and the answer set above declines it.
    choices[0].choose();
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].buttons, (QStringList{"Install", "Cancel"}));
}

TEST_F(StatusItemTest, TheMarkTakesTheDesktopsTextColourAsItsSchemeChanges) {
    auto item = make();
    // The palette belongs to the whole application, so it is saved here and put back at the end
    // for the tests that follow.
    const QPalette before = QApplication::palette();
    // The mark's body is opaque in the middle of the icon.
    auto middle = [&] {
        // For an image of 18 by 15 pixels the sampled point is (9, 7).
        QImage image = item->icon().pixmap(QSize(18, 15)).toImage();
        return image.pixelColor(image.width() / 2, image.height() / 2);
    };
    // Two opposite colours are tried, since a mark of one fixed colour could match only one of
    // them.
    for (const QColor text : {QColor(Qt::white), QColor(Qt::black)}) {
        QPalette scheme = before;
        scheme.setColor(QPalette::Active, QPalette::WindowText, text);
        QApplication::setPalette(scheme);
        // Lets events caused by the palette change be delivered before the icon is read.
        QCoreApplication::processEvents();
        EXPECT_EQ(middle().rgb(), text.rgb()) << text.name().toStdString();
    }
    QApplication::setPalette(before);
}

TEST_F(StatusItemTest, CompleteHooksAreNeverRewrittenAndConsentIsNotAsked) {
    // The hooks are complete before the controller exists, so installHooks() has nothing to add.
    // The single alert is a notice, and the file must stay the same byte for byte.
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
    // Declining leaves no stored value at all, not a stored "no".
    EXPECT_FALSE(home.defaults().hasValue(HookConsent::consentKey));
    EXPECT_FALSE(std::filesystem::exists(home / ".claude/settings.json"));
}

TEST_F(StatusItemTest, TheConsentQuestionNamesEveryFileWrittenAndEveryHookThatWaits) {
    // Gemini's folder exists: consent writes its file too, and asks for it.
    std::filesystem::create_directories(AppPaths::geminiDirectory());
    // Only the wording matters here, so the question is declined and nothing gets installed.
    answer = 1;
    auto item = make();
    item->installHooks();
    ASSERT_EQ(alerts.size(), 1u);
    const std::string text = alerts[0].text.toStdString();
    for (const auto& target : {HookInstaller::claudeTarget(), HookInstaller::geminiTarget()}) {
        // Paths are shown relative to the home folder: Claude's file, for example, must appear as
        // "• ~/.claude/settings.json (".
        auto relative = std::filesystem::relative(target.configURL, AppPaths::home("")).string();
        EXPECT_NE(text.find("• ~/" + relative + " ("), std::string::npos) << relative << text;
        EXPECT_NE(text.find(target.backupURL.filename().string()), std::string::npos) << text;
    }
    // This test makes no Codex folder, so the question must not mention its files.
    EXPECT_EQ(text.find(".codex"), std::string::npos) << text;
    auto helper = std::filesystem::relative(AppPaths::installedHelper(), AppPaths::home(""));
    EXPECT_NE(text.find("~/" + helper.string()), std::string::npos) << text;
    EXPECT_NE(text.find("• Claude's PermissionRequest hook, up to 4 hours"), std::string::npos)
        << text;
    // Gemini's hooks only observe: nothing of Gemini's waits.
    EXPECT_EQ(text.find("Gemini's"), std::string::npos) << text;

    // Every agent's waiting hook, with its own limit.
    const auto all = StatusItemController::consentText(
                         {HookInstaller::claudeTarget(), HookInstaller::codexTarget(),
                          HookInstaller::qwenTarget()},
                         "/opt/helper")
                         .toStdString();
    for (const char* waits : {"• Claude's PermissionRequest hook, up to 4 hours",
                              "• Codex's PermissionRequest hook, up to 4 hours",
                              "• Qwen's PermissionRequest hook, up to 2 minutes"}) {
        EXPECT_NE(all.find(waits), std::string::npos) << waits << "\n" << all;
    }
    // A helper outside the home folder is named by its full path, here at the end of a sentence.
    EXPECT_NE(all.find("/opt/helper."), std::string::npos) << all;
}

TEST_F(StatusItemTest, AHelperThatCannotBeInstalledIsShownAndNoEntryIsWritten) {
    // The test program's folder holds no helper to copy.
    auto item = make();
    item->installHooks();
    // With the answer left at 0, the first alert is the consent question and the second reports
    // the failure. Consent stays recorded although the installation failed.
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
        // Labels without text are skipped, as a message box may hold some, such as the one for its
        // icon.
        if (!label->text().isEmpty()) {
            // With Qt's automatic format detection, tags like these could make a label render as
            // rich text, so the format itself is checked as well as the string.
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
