// Reads whether the screen is locked from the desktop session over D-Bus:
// logind's LockedHint of our session on the system bus, and the freedesktop
// screen saver's GetActive on the session bus. Desktops that lock through a
// screen saver often leave LockedHint false, so a false hint still asks the
// screen saver; no answer from either counts as not locked.
#pragma once

#include <QtDBus/QDBusConnection>

#include <optional>

#include "Platform/Desktop/ScreenLock.hpp"

namespace brimlatch {

class DBusScreenLock : public ScreenLock {
  public:
    /// Each call waits at most this long for its answer: the reading runs on
    /// the main thread for every announcement.
    static constexpr int answerTimeoutMilliseconds = 250;

    /// The system and session buses of this login.
    DBusScreenLock();
    /// Given buses, which tests point at a bus of their own.
    DBusScreenLock(QDBusConnection system, QDBusConnection session);

    bool isLocked() override;

    /// logind's answer, or nothing when it gives none.
    std::optional<bool> lockedHint();
    /// The screen saver's answer, or nothing when it gives none.
    std::optional<bool> screenSaverActive();

  private:
    QDBusConnection system_;
    QDBusConnection session_;
};

}  // namespace brimlatch
