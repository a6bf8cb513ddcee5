// The application's tray item: its icon shows whether an update waits and
// whether privacy mode is on, and its menu holds the version line, the
// update command, installing the Claude Code hooks, Accessibility, replaying
// the first-launch show, privacy mode, settings and quitting. Where the
// desktop has no tray the menu is still built and kept current, unseen.
// Main actor only.
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "App/Shell/UpdateNotice.hpp"

class QAction;
class QMessageBox;
class QMenu;
class QSystemTrayIcon;

namespace brimlatch {

class UserDefaults;

class StatusItemController : public QObject {
    Q_OBJECT
  public:
    /// A question put to the user: answers the button chosen (0 for the
    /// first) or -1 when the alert was closed. With one button it only
    /// informs.
    struct Alert {
        QString title;
        QString text;
        QStringList buttons;
    };
    using Present = std::function<int(const Alert&)>;

    /// `present` defaults to modal message boxes.
    StatusItemController(bool showsInMenuBar, UserDefaults& defaults, Present present = {});
    ~StatusItemController() override;

    /// The message box an alert is shown in by default: its texts as
    /// written, its buttons in order (the first accepts).
    static std::unique_ptr<QMessageBox> messageBox(const Alert& alert);

    /// The short version from the bundle's information, or "dev".
    static std::string version();

    void refreshPrivacyItem();

    // Menu actions.
    void installHooks();
    void requestAccessibility();
    void replayIntro();
    void togglePrivacy();
    void openSettings();
    void restartToUpdate();

    QMenu& menu() const { return *menu_; }
    QAction* privacyItem() const { return privacyItem_; }
    QAction* updateItem() const { return updateItem_; }
    UpdateNotice& updateNotice() { return updateNotice_; }
    bool privacyActive() const { return privacyActive_; }
    /// Whether the icon is drawn dimmed, and its accessible description.
    bool iconDimmed() const { return iconDimmed_; }
    QString iconDescription() const { return iconDescription_; }
    bool isTrayShown() const;

  private:
    void refreshStatusItem();

    UserDefaults& defaults_;
    Present present_;
    std::unique_ptr<QMenu> menu_;
    std::unique_ptr<QSystemTrayIcon> statusItem_;
    QAction* privacyItem_ = nullptr;
    UpdateNotice updateNotice_;
    UpdateNoticeDelegate updaterDelegate_{updateNotice_};
    StandInUpdater updaterController_{updaterDelegate_};
    QAction* updateItem_ = nullptr;
    bool privacyActive_ = false;
    bool iconDimmed_ = false;
    QString iconDescription_;
};

}  // namespace brimlatch
