// The application's tray item: its icon shows whether an update waits and
// whether privacy mode is on, and its menu holds the version line,
// installing the hooks, replaying the first-launch show, privacy mode,
// settings and quitting; a left click on the icon opens the panel under the
// pointer. Items that cannot act now are disabled; those for facilities this
// desktop lacks (software updates, an Accessibility permission) are absent.
// Where the desktop has no tray yet, the icon docks into one that starts
// later, and meanwhile the bar's own menu offers the choices that have no
// other way in (standInChoices()). Main actor only.
#pragma once

#include <QIcon>
#include <QObject>
#include <QString>
#include <QStringList>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "App/Shell/AppServices.hpp"
#include "App/Shell/UpdateNotice.hpp"

class QAction;
class QMessageBox;
class QMenu;
class QSystemTrayIcon;

namespace brimlatch {

class UserDefaults;
struct HookInstallTarget;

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

    /// The consent question's text: every configuration file the hooks go
    /// into (with its backup), the helper they run, and which hooks can
    /// hold an agent waiting for an answer, and for how long.
    static QString consentText(const std::vector<HookInstallTarget>& targets,
                               const std::filesystem::path& helper);

    /// The short version from the bundle's information, or "dev".
    static std::string version();

    void refreshPrivacyItem();

    /// Told after consent once the hook entries are written, so that agents
    /// whose folders appeared since launch are followed without a relaunch.
    std::function<void()> onHooksInstalled;

    // Menu actions.
    void installHooks();
    void requestAccessibility();
    void replayIntro();
    void togglePrivacy();
    void openSettings();
    void restartToUpdate();

    QMenu& menu() const { return *menu_; }
    QAction* privacyItem() const { return privacyItem_; }
    /// Absent: this desktop has no software-update service.
    QAction* updateItem() const { return updateItem_; }
    UpdateNotice& updateNotice() { return updateNotice_; }
    bool privacyActive() const { return privacyActive_; }
    /// Whether the icon is drawn dimmed, and its accessible description.
    bool iconDimmed() const { return iconDimmed_; }
    QString iconDescription() const { return iconDescription_; }
    /// The icon as drawn now.
    QIcon icon() const;
    /// Whether the icon is in a tray the desktop shows now.
    bool isTrayShown() const;
    /// While no tray shows the icon: installing the hooks, privacy mode and
    /// quitting, as the tray menu would offer them; else none.
    std::vector<MenuChoice> standInChoices();

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void refreshStatusItem();
    /// Enables each item exactly when it can act now.
    void refreshAvailability();

    UserDefaults& defaults_;
    Present present_;
    std::unique_ptr<QMenu> menu_;
    std::unique_ptr<QSystemTrayIcon> statusItem_;
    QAction* privacyItem_ = nullptr;
    UpdateNotice updateNotice_;
    UpdateNoticeDelegate updaterDelegate_{updateNotice_};
    StandInUpdater updaterController_{updaterDelegate_};
    QAction* updateItem_ = nullptr;
    QAction* hooksItem_ = nullptr;
    QAction* replayItem_ = nullptr;
    QAction* settingsItem_ = nullptr;
    QAction* quitItem_ = nullptr;
    bool privacyActive_ = false;
    bool iconDimmed_ = false;
    QString iconDescription_;
};

}  // namespace brimlatch
