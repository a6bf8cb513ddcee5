// The one long-lived owner of the notch interface: one screen controller per
// attached screen, rebuilt when the screens or the settings change; which
// panels show (placement, full-screen hiding, attention); the edge hot key
// while it is useful; and the entry points the rest of the application uses:
// announcing a session on the bar, holding a panel open, letting a sheet
// grow, telling whether a sheet is open.
#pragma once

#include <QObject>
#include <QPointer>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Core/Runtime/Signal.hpp"
#include "Core/Runtime/WeakSelf.hpp"
#include "Core/Session/Session.hpp"
#include "Platform/Desktop/EdgeHotKey.hpp"
#include "Platform/Desktop/FullScreenWindows.hpp"
#include "Platform/Desktop/InputMonitor.hpp"
#include "Platform/Desktop/PanelWindowHints.hpp"
#include "Platform/Display/ScreenList.hpp"
#include "Windows/Geometry/AttachedScreen.hpp"
#include "Windows/Geometry/DockSide.hpp"
#include "Windows/Geometry/EdgeGeometry.hpp"
#include "Windows/Geometry/NotchGeometry.hpp"
#include "Windows/Geometry/ScreenSide.hpp"

class QQmlComponent;
class QQmlEngine;

namespace brimlatch {

class AttentionCoordinator;
class ClickedScreenTracker;
class FullScreenWatcher;
class NotchPickerState;
class NotchScreenController;
class PointerFeed;
class PrivacyGuard;
class SessionStore;
class UserDefaults;

class NotchWindowManager {
  public:
    /// The desktop's facilities the panels need, each owned by the manager.
    struct Desktop {
        std::unique_ptr<ScreenList> screens;
        std::unique_ptr<PanelWindowHints> hints;
        /// Follows the pointer for every panel's hover.
        std::unique_ptr<InputMonitor> pointer;
        /// Tells the screen pressed last, for that placement.
        std::unique_ptr<InputMonitor> clicks;
        std::unique_ptr<FullScreenWindows> fullScreen;
        std::unique_ptr<EdgeHotKey> hotKey;

        /// The facilities of the display named by DISPLAY; stand-ins that
        /// list no screens and do nothing without one.
        static Desktop system();
    };

    /// What one screen's panel was built for; the same list on a rebuild
    /// keeps the panels.
    struct AttachedScreen {
        std::string id;
        Rect frame;
        /// Notch mode: the screen's top edge; none in edge mode.
        std::optional<ScreenTopEdge> topEdge;
        /// Edge mode: the strip's side; none in notch mode.
        std::optional<ScreenSide> side;
        friend bool operator==(const AttachedScreen&, const AttachedScreen&) = default;
    };

    /// One screen's edge strip: where it sits and where it starts out.
    struct EdgePlacement {
        EdgeGeometry geometry;
        double defaultPosition = 0.5;
        friend bool operator==(const EdgePlacement&, const EdgePlacement&) = default;
    };

    /// The services are kept, not owned; nothing is built before start(). A
    /// facility missing from `desktop` is taken as one the desktop lacks.
    NotchWindowManager(SessionStore& store, AttentionCoordinator& coordinator,
                       PrivacyGuard* privacy, NotchPickerState& pickers, UserDefaults& defaults,
                       Desktop desktop);
    ~NotchWindowManager();
    NotchWindowManager(const NotchWindowManager&) = delete;
    NotchWindowManager& operator=(const NotchWindowManager&) = delete;

    /// Whether the first-launch show is playing: every screen then uses
    /// notch mode. Not playing while unset.
    std::function<bool()> showIsPlaying;
    /// Opens the settings window (the edge strip's placement item); does
    /// nothing while unset.
    std::function<void()> openSettings;
    /// Whether openSettings can open the window yet; false while unset.
    std::function<bool()> canOpenSettings;

    /// Builds the panels and starts following the screens, the settings and
    /// the attention session. Called once.
    void start();
    /// Whether any screen shows its open sheet.
    bool isShowingSheet() const;
    /// Announces a session on every screen's bar.
    void announceOnBar(const std::string& sessionID);
    /// Holds one panel open (the named screen's, else the one under the
    /// pointer, else the first shown), or with `hold` false releases all.
    void setHoldOpen(bool hold, const std::optional<std::string>& screenID);
    /// Opens the shown panel on the screen under the pointer (else the first
    /// shown one), as a click on its bar would; false when none is shown.
    bool openUnderPointer();
    /// Lets one screen's (or every screen's) sheet height changes animate
    /// for the next 0.3 s.
    void letSheetGrow(const std::optional<std::string>& screenID);
    /// Re-examines the screens: keeps the panels when the attached screens
    /// are the same, else replaces them all, carrying each screen's open
    /// sheet and hold to its new panel.
    void rebuild();

    const std::vector<std::unique_ptr<NotchScreenController>>& controllers() const {
        return controllers_;
    }
    EdgeHotKey& hotKey() { return *desktop_.hotKey; }

    /// Each screen's edge strip, or none for a screen in notch mode: none at
    /// all while the show plays or the panels live in the notch; a screen
    /// whose both sides meet another screen keeps the notch.
    static std::vector<std::optional<EdgePlacement>> edgeGeometries(
        const std::vector<brimlatch::AttachedScreen>& screens, const UserDefaults& defaults,
        bool showIsPlaying, DockSide dock, bool stageManager);

  private:
    void applyPlacement();
    void observeAttention();
    void toggleFromKeyboard();
    void observeScreens();
    ClickedScreenTracker& clicks();
    FullScreenWatcher& fullScreen();

    SessionStore& store_;
    AttentionCoordinator& coordinator_;
    PrivacyGuard* privacy_;
    NotchPickerState& pickers_;
    UserDefaults& defaults_;
    Desktop desktop_;
    std::unique_ptr<QQmlEngine> engine_;
    // The root view's types, read on the engine's loading thread while the
    // first panel window is made; let go once the panels are built.
    std::unique_ptr<QQmlComponent> prefetch_;
    std::unique_ptr<PointerFeed> pointer_;
    std::vector<std::unique_ptr<NotchScreenController>> controllers_;
    std::unique_ptr<ClickedScreenTracker> clicks_;
    std::unique_ptr<FullScreenWatcher> fullScreen_;
    std::vector<AttachedScreen> attachedScreens_;
    bool started_ = false;
    Connection settingsObserver_;
    Connection attentionObserver_;
    std::optional<Session> lastAttention_;
    std::unique_ptr<QObject> screenObserver_;
    WeakSelf<NotchWindowManager> self_{this};
};

}  // namespace brimlatch
