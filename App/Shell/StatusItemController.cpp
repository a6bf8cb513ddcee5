#include "App/Shell/StatusItemController.hpp"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QIcon>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QPalette>
#include <QPixmap>
#include <QPushButton>
#include <QSystemTrayIcon>

#include "App/Shell/AppServices.hpp"
#include "App/Shell/LaunchProvisioning.hpp"
#include "Core/Runtime/MainActor.hpp"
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

}  // namespace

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
    MainActor::assertOnMainThread();
    menu_ = std::make_unique<QMenu>();
    statusItem_ = std::make_unique<QSystemTrayIcon>();

    auto* versionLine = menu_->addAction(QString::fromStdString("Brimlatch " + version()));
    versionLine->setEnabled(false);
    updateItem_ = menu_->addAction(QString());
    connect(updateItem_, &QAction::triggered, this, [this] {
        if (updateNotice_.readyVersion()) {
            restartToUpdate();
        } else {
            updaterController_.checkForUpdates();
        }
    });
    menu_->addSeparator();
    connect(menu_->addAction(QStringLiteral("Install Claude Code Hooks…")), &QAction::triggered,
            this, [this] { installHooks(); });
    connect(menu_->addAction(QStringLiteral("Grant %1…").arg(permissionName)), &QAction::triggered,
            this, [this] { requestAccessibility(); });
    connect(menu_->addAction(QStringLiteral("Replay Intro")), &QAction::triggered, this,
            [this] { replayIntro(); });
    menu_->addSeparator();
    privacyItem_ = menu_->addAction(QStringLiteral("Privacy Mode"));
    privacyItem_->setCheckable(true);
    connect(privacyItem_, &QAction::triggered, this, [this] { togglePrivacy(); });
    menu_->addSeparator();
    auto* settingsItem = menu_->addAction(QStringLiteral("Settings…"));
    settingsItem->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Comma));
    connect(settingsItem, &QAction::triggered, this, [this] { openSettings(); });
    auto* quitItem = menu_->addAction(QStringLiteral("Quit Brimlatch"));
    quitItem->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    connect(quitItem, &QAction::triggered, qApp, &QCoreApplication::quit, Qt::QueuedConnection);

    statusItem_->setContextMenu(menu_.get());
    updateNotice_.onChange = [this] { refreshStatusItem(); };
    refreshStatusItem();
    if (showsInMenuBar) {
        if (QSystemTrayIcon::isSystemTrayAvailable()) {
            statusItem_->show();
        } else {
            systemLog("the desktop has no system tray; the menu is not shown");
        }
    }
}

StatusItemController::~StatusItemController() {
    updateNotice_.onChange = nullptr;
}

bool StatusItemController::isTrayShown() const {
    return statusItem_->isVisible();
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

    if (const auto& ready = updateNotice_.readyVersion()) {
        updateItem_->setText(ready->empty() ? QStringLiteral("Restart to Update")
                                            : QStringLiteral("Restart to Update to ") +
                                                  QString::fromStdString(*ready));
    } else {
        updateItem_->setText(QStringLiteral("Check for Updates…"));
    }
    updateItem_->setEnabled(true);
}

void StatusItemController::refreshPrivacyItem() {
    MainActor::assertOnMainThread();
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
    MainActor::assertOnMainThread();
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
    MainActor::assertOnMainThread();
    // The settings window is not part of this build yet; the item is kept
    // where it belongs and opens it once it exists.
    if (const auto& opener = AppServices::openSettings()) {
        opener();
    }
}

void StatusItemController::replayIntro() {
    MainActor::assertOnMainThread();
    // The first-launch show registers itself once it exists; without it the
    // item does nothing.
}

void StatusItemController::restartToUpdate() {
    MainActor::assertOnMainThread();
    if (const auto& install = updateNotice_.install()) {
        install();
    }
}

void StatusItemController::requestAccessibility() {
    MainActor::assertOnMainThread();
    present_({QStringLiteral("%1 already granted").arg(permissionName),
              QStringLiteral("Brimlatch can jump to the exact terminal window. Approvals and "
                             "answers do not need this permission."),
              {}});
}

void StatusItemController::installHooks() {
    MainActor::assertOnMainThread();
    if (HookInstaller::hooksInstalled(HookInstaller::claudeTarget())) {
        present_({QStringLiteral("Hooks already installed"),
                  QStringLiteral("Claude Code is already reporting sessions to Brimlatch. New "
                                 "sessions appear in the notch automatically."),
                  {}});
        return;
    }
    int choice = present_(
        {QStringLiteral("Install Claude Code hooks?"),
         QStringLiteral("Brimlatch adds observation hooks to ~/.claude/settings.json so sessions "
                        "appear in the notch. A backup is saved as settings.json.brimlatch.bak. "
                        "Existing settings are preserved. Applies to newly started sessions."),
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
    if (shown) {
        present_({QStringLiteral("The hooks could not be installed"),
                  QString::fromStdString(*shown),
                  {}});
    }
}

}  // namespace brimlatch
