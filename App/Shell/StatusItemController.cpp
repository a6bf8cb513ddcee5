#include "App/Shell/StatusItemController.hpp"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QIcon>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QPalette>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <QSystemTrayIcon>

#include "App/Shell/AppServices.hpp"
#include "App/Shell/LaunchProvisioning.hpp"
#include "Core/Agents/AgentCatalog.hpp"
#include "Core/Agents/AgentEngine.hpp"
#include "Core/Runtime/MainThread.hpp"
#include "Core/Visibility/PrivacyGuard.hpp"
#include "Ingestion/Install/HookConsent.hpp"
#include "Ingestion/Install/HookInstaller.hpp"
#include "Ingestion/Install/IntegrationHealth.hpp"
#include "Platform/Settings/UserDefaults.hpp"
#include "Shared/Files/AtomicWrite.hpp"
#include "Shared/Paths/AppPaths.hpp"
#include "Shared/Text/Diagnostics.hpp"
#include "UI/Attention/AttentionCoordinator.hpp"
#include "UI/Latch/BrimlatchMark.hpp"

namespace brimlatch {

namespace {

/// Window actions on this desktop go through the window manager and need no
/// permission of their own.
constexpr const char* permissionName = "Accessibility";

/// Which of the alert's buttons a button of its box is.
constexpr const char* alertButtonIndex = "alertButtonIndex";

int presentMessageBox(const StatusItemController::Alert& alert) {
    const auto box = StatusItemController::messageBox(alert);
    box->activateWindow();
    box->exec();
    if (alert.buttons.isEmpty()) {
        return 0;
    }
    const QAbstractButton* clicked = box->clickedButton();
    return clicked ? clicked->property(alertButtonIndex).toInt() : -1;
}

/// The mark in `colour`, drawn at half strength when dimmed.
QIcon markIcon(std::optional<QColor> tint, bool dimmed) {
    // A tray here does not recolour a template image for its theme, so a
    // plain mark takes the theme's text colour instead of black.
    QColor colour =
        tint.value_or(QGuiApplication::palette().color(QPalette::Active, QPalette::WindowText));
    auto image = latch::BrimlatchMark::menuBarImage(15, colour, 2).image;
    QPixmap pixmap(image.size());
    pixmap.setDevicePixelRatio(image.devicePixelRatio());
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setOpacity(dimmed ? 0.5 : 1.0);
    painter.drawImage(QPointF(0, 0), image);
    painter.end();
    return QIcon(pixmap);
}

/// A path as the user knows it: under the home folder with "~".
std::string shownPath(const std::filesystem::path& path) {
    const std::string text = path.lexically_normal().string();
    const std::string home = AppPaths::home("").lexically_normal().string();
    if (!home.empty() && text.size() > home.size() && text.starts_with(home) &&
        (home.ends_with('/') || text[home.size()] == '/')) {
        return "~/" + text.substr(home.size() + (home.ends_with('/') ? 0 : 1));
    }
    return text;
}

/// The agent's name for an install target's namespace.
std::string agentName(const std::string& engineNamespace) {
    for (AgentKind kind : {AgentKind::claudeCode, AgentKind::codex, AgentKind::cursor,
                           AgentKind::gemini, AgentKind::qwen}) {
        auto engine = AgentRegistry::engine(kind);
        if (engine.idNamespace == engineNamespace) {
            return engine.displayName;
        }
    }
    for (const auto& agent : AgentCatalog::hookAgents()) {
        if (agent.engineNamespace == engineNamespace) {
            return agent.displayName;
        }
    }
    return engineNamespace;
}

/// "4 hours", "90 seconds": how long a held hook may wait.
std::string waitText(int seconds) {
    if (seconds % 3600 == 0) {
        const int hours = seconds / 3600;
        return std::to_string(hours) + (hours == 1 ? " hour" : " hours");
    }
    if (seconds % 60 == 0) {
        const int minutes = seconds / 60;
        return std::to_string(minutes) + (minutes == 1 ? " minute" : " minutes");
    }
    return std::to_string(seconds) + (seconds == 1 ? " second" : " seconds");
}

}  // namespace

QString StatusItemController::consentText(const std::vector<HookInstallTarget>& targets,
                                          const std::filesystem::path& helper) {
    std::string text =
        "Brimlatch adds hooks to these files so sessions appear in the notch, and keeps a "
        "backup of each beside it:\n";
    for (const auto& target : targets) {
        text += "• " + shownPath(target.configURL) + " (" + agentName(target.engineNamespace) +
                "; backup " + target.backupURL.filename().string() + ")\n";
    }
    text += "The hooks run the helper it copies to " + shownPath(helper) + ".\n";
    std::string waiting;
    for (const auto& target : targets) {
        if (target.decideEvents.empty()) {
            continue;
        }
        for (const auto& event : target.decideEvents) {
            waiting += "• " + agentName(target.engineNamespace) + "'s " + event + " hook, up to " +
                       waitText(target.decideTimeout) + "\n";
        }
    }
    if (!waiting.empty()) {
        text +=
            "\nThese hooks wait for your answer in the notch before the agent goes on:\n" + waiting;
    }
    text += "\nExisting settings are preserved. Applies to newly started sessions.";
    return QString::fromStdString(text);
}

std::unique_ptr<QMessageBox> StatusItemController::messageBox(const Alert& alert) {
    auto box = std::make_unique<QMessageBox>();
    box->setWindowTitle(QStringLiteral("Brimlatch"));
    box->setText(alert.title);
    box->setInformativeText(alert.text);
    for (int index = 0; index < alert.buttons.size(); ++index) {
        box->addButton(alert.buttons[index],
                       index == 0 ? QMessageBox::AcceptRole : QMessageBox::RejectRole)
            ->setProperty(alertButtonIndex, index);
    }
    if (alert.buttons.isEmpty()) {
        box->addButton(QMessageBox::Ok);
    }
    // The texts carry paths and error messages from outside: a label reads
    // anything that looks like markup as such (links, images to fetch).
    box->setTextFormat(Qt::PlainText);
    for (auto* label : box->findChildren<QLabel*>()) {
        label->setTextFormat(Qt::PlainText);
    }
    return box;
}

StatusItemController::StatusItemController(bool showsInMenuBar, UserDefaults& defaults,
                                           Present present)
    : defaults_(defaults), present_(present ? std::move(present) : presentMessageBox) {
    MainThread::assertOnMainThread();
    menu_ = std::make_unique<QMenu>();
    statusItem_ = std::make_unique<QSystemTrayIcon>();

    auto* versionLine = menu_->addAction(QString::fromStdString("Brimlatch " + version()));
    versionLine->setEnabled(false);
    // This desktop has no software-update service and no permission to
    // grant for window actions: the update and Accessibility items are
    // absent rather than answering for a facility that is not there. The
    // notice still tints the icon should an update ever be reported.
    menu_->addSeparator();
    hooksItem_ = menu_->addAction(QStringLiteral("Install Claude Code Hooks…"));
    connect(hooksItem_, &QAction::triggered, this, [this] { installHooks(); });
    replayItem_ = menu_->addAction(QStringLiteral("Replay Intro"));
    connect(replayItem_, &QAction::triggered, this, [this] { replayIntro(); });
    menu_->addSeparator();
    privacyItem_ = menu_->addAction(QStringLiteral("Privacy Mode"));
    privacyItem_->setCheckable(true);
    connect(privacyItem_, &QAction::triggered, this, [this] { togglePrivacy(); });
    menu_->addSeparator();
    // No shortcuts: a tray menu has no window whose keys could reach them.
    settingsItem_ = menu_->addAction(QStringLiteral("Settings…"));
    connect(settingsItem_, &QAction::triggered, this, [this] { openSettings(); });
    quitItem_ = menu_->addAction(QStringLiteral("Quit Brimlatch"));
    connect(quitItem_, &QAction::triggered, qApp, &QCoreApplication::quit, Qt::QueuedConnection);
    connect(menu_.get(), &QMenu::aboutToShow, this, [this] { refreshAvailability(); });

    statusItem_->setContextMenu(menu_.get());
    // A left click opens the panel where the user is.
    connect(statusItem_.get(), &QSystemTrayIcon::activated, this,
            [](QSystemTrayIcon::ActivationReason reason) {
                if (reason != QSystemTrayIcon::Trigger) {
                    return;
                }
                if (const auto& open = AppServices::openPanelUnderPointer()) {
                    open();
                }
            });
    // The mark takes the desktop's text colour, which a change of its light
    // or dark scheme changes.
    qApp->installEventFilter(this);
    updateNotice_.onChange = [this] { refreshStatusItem(); };
    refreshStatusItem();
    refreshAvailability();
    if (showsInMenuBar) {
        // Shown whether or not a tray runs now: the toolkit docks the icon
        // into a tray that starts later. Until then the bar's own menu
        // offers the choices that have no other way in.
        statusItem_->show();
        if (!QSystemTrayIcon::isSystemTrayAvailable()) {
            systemLog("the desktop has no system tray yet; the bar's menu offers its choices");
        }
    }
}

StatusItemController::~StatusItemController() {
    updateNotice_.onChange = nullptr;
}

bool StatusItemController::eventFilter(QObject* watched, QEvent* event) {
    if (watched == qApp && event->type() == QEvent::ApplicationPaletteChange) {
        refreshStatusItem();
    }
    return QObject::eventFilter(watched, event);
}

QIcon StatusItemController::icon() const {
    return statusItem_->icon();
}

bool StatusItemController::isTrayShown() const {
    return statusItem_->isVisible() && QSystemTrayIcon::isSystemTrayAvailable();
}

void StatusItemController::refreshAvailability() {
    // Enabled only where the item can act: the settings window and the
    // first-launch show register themselves once they exist.
    settingsItem_->setEnabled(static_cast<bool>(AppServices::openSettings()));
    replayItem_->setEnabled(false);
}

std::vector<MenuChoice> StatusItemController::standInChoices() {
    if (isTrayShown()) {
        return {};
    }
    refreshAvailability();
    std::vector<MenuChoice> choices;
    for (QAction* item : {hooksItem_, privacyItem_, quitItem_}) {
        choices.push_back({item->text().toStdString(), item->isEnabled(), item->isChecked(),
                           [item = QPointer<QAction>(item)] {
                               if (item) {
                                   item->trigger();
                               }
                           }});
    }
    return choices;
}

std::string StatusItemController::version() {
    auto text = readFile(AppPaths::runningBundle() / "Contents" / "Info.plist");
    if (!text) {
        return "dev";
    }
    constexpr std::string_view key = "<key>CFBundleShortVersionString</key>";
    auto at = text->find(key);
    if (at == std::string::npos) {
        return "dev";
    }
    auto open = text->find_first_not_of(" \t\r\n", at + key.size());
    if (open == std::string::npos || text->compare(open, 8, "<string>") != 0) {
        return "dev";
    }
    auto close = text->find("</string>", open + 8);
    if (close == std::string::npos) {
        return "dev";
    }
    return text->substr(open + 8, close - open - 8);
}

void StatusItemController::refreshStatusItem() {
    std::optional<QColor> tint;
    if (updateNotice_.readyVersion()) {
        tint = QColor::fromRgb(UpdateNotice::attentionColour);
        iconDescription_ = QStringLiteral("Brimlatch, update ready");
    } else {
        iconDescription_ = QStringLiteral("Brimlatch");
    }
    iconDimmed_ = privacyActive_;
    statusItem_->setIcon(markIcon(tint, iconDimmed_));
    statusItem_->setToolTip(iconDescription_);

    if (!updateItem_) {
        return;
    }
    if (const auto& ready = updateNotice_.readyVersion()) {
        updateItem_->setText(ready->empty() ? QStringLiteral("Restart to Update")
                                            : QStringLiteral("Restart to Update to ") +
                                                  QString::fromStdString(*ready));
    } else {
        updateItem_->setText(QStringLiteral("Check for Updates…"));
    }
}

void StatusItemController::refreshPrivacyItem() {
    MainThread::assertOnMainThread();
    auto privacy = AppServices::privacy().get();
    if (!privacy) {
        return;
    }
    bool active = privacy->isActive();
    privacyItem_->setChecked(active);
    privacyItem_->setText(privacy->reason() == PrivacyGuard::Reason::mirroring
                              ? QStringLiteral("Privacy Mode (screen is mirrored)")
                              : QStringLiteral("Privacy Mode"));
    privacyActive_ = active;
    refreshStatusItem();
}

void StatusItemController::togglePrivacy() {
    MainThread::assertOnMainThread();
    auto privacy = AppServices::privacy().get();
    if (!privacy) {
        return;
    }
    privacy->setActive(!privacy->isActive());
    if (!privacy->isActive()) {
        if (auto coordinator = AppServices::coordinator().get()) {
            coordinator->privacyModeDidTurnOff();
        }
    }
    refreshPrivacyItem();
}

void StatusItemController::openSettings() {
    MainThread::assertOnMainThread();
    // The settings window is not part of this build yet; the item is kept
    // where it belongs and opens it once it exists.
    if (const auto& opener = AppServices::openSettings()) {
        opener();
    }
}

void StatusItemController::replayIntro() {
    MainThread::assertOnMainThread();
    // The first-launch show registers itself once it exists; without it the
    // item does nothing.
}

void StatusItemController::restartToUpdate() {
    MainThread::assertOnMainThread();
    if (const auto& install = updateNotice_.install()) {
        install();
    }
}

void StatusItemController::requestAccessibility() {
    MainThread::assertOnMainThread();
    present_({QStringLiteral("%1 already granted").arg(permissionName),
              QStringLiteral("Brimlatch can jump to the exact terminal window. Approvals and "
                             "answers do not need this permission."),
              {}});
}

void StatusItemController::installHooks() {
    MainThread::assertOnMainThread();
    if (HookInstaller::hooksInstalled(HookInstaller::claudeTarget())) {
        present_({QStringLiteral("Hooks already installed"),
                  QStringLiteral("Claude Code is already reporting sessions to Brimlatch. New "
                                 "sessions appear in the notch automatically."),
                  {}});
        return;
    }
    // Consent installs every present agent's hooks, not only Claude Code's:
    // the question names each file written and each hook that can hold an
    // agent waiting for an answer.
    int choice = present_({QStringLiteral("Install Claude Code hooks?"),
                           consentText(HookProvisioner::targets(HookProvisioner::Action::install),
                                       AppPaths::installedHelper()),
                           {QStringLiteral("Install"), QStringLiteral("Cancel")}});
    if (choice != 0) {
        return;
    }
    defaults_.setBoolean(HookConsent::consentKey, true);
    auto result = LaunchProvisioning::provision(defaults_, false);
    if (auto health = AppServices::integrationHealth().get()) {
        LaunchProvisioning::record(result, *health);
    }
    std::optional<std::string> shown = result.helperFailure;
    if (!shown) {
        if (auto claude = result.failures.find("claude"); claude != result.failures.end()) {
            shown = claude->second;
        }
    }
    if (!result.helperFailure && onHooksInstalled) {
        onHooksInstalled();
    }
    if (shown) {
        present_({QStringLiteral("The hooks could not be installed"),
                  QString::fromStdString(*shown),
                  {}});
    }
}

}  // namespace brimlatch
