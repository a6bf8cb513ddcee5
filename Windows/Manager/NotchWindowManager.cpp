/*
 * Keeps one panel controller per attached screen and decides which of them show. Starting creates
 * the shared QML engine and pointer feed, then a rebuild makes the controllers, or refreshes them
 * when the screen list is unchanged, and ends by applying the placement. Changes of screens or
 * settings post another rebuild, while clicks, full-screen cover and attention only apply the
 * placement again. Requests to announce, hold open, open or toggle work on the controllers there
 * are at that moment, so they do nothing useful before the start.
 */
#include "Windows/Manager/NotchWindowManager.hpp"

#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QScreen>

#include <algorithm>
#include <map>

#include "Core/Runtime/MainActor.hpp"
#include "Core/Settings/AppSettings.hpp"
#include "Core/Store/BarAnnouncement.hpp"
#include "Core/Store/SessionStore.hpp"
#include "Platform/Settings/UserDefaults.hpp"
#include "UI/Companions/SpriteLayer.hpp"
#include "UI/Latch/LatchMotion.hpp"
#include "Windows/Geometry/DisplayIdentity.hpp"
#include "Windows/Geometry/EdgeSystemFacts.hpp"
#include "Windows/Geometry/NotchPlacement.hpp"
#include "Windows/Geometry/NotchPlacementResolver.hpp"
#include "Windows/Geometry/ServerScreens.hpp"
#include "Windows/Panel/NotchPanel.hpp"
#include "Windows/Panel/NotchScreenController.hpp"
#include "Windows/Panel/PointerFeed.hpp"
#include "Windows/Placement/ClickedScreenTracker.hpp"
#include "Windows/Placement/FullScreenWatcher.hpp"
#include "Windows/ViewModel/NotchViewModel.hpp"
#include "Windows/ViewModel/PanelCarry.hpp"

namespace brimlatch {
namespace {

constexpr const char* hidesOverFullScreenKey = "hidesOverFullScreen";
constexpr double sheetGrowthSeconds = 0.3;

}  // namespace

NotchWindowManager::Desktop NotchWindowManager::Desktop::system() {
    return {ScreenList::system(),   PanelWindowHints::system(),  InputMonitor::system(),
            InputMonitor::system(), FullScreenWindows::system(), EdgeHotKey::system()};
}

NotchWindowManager::NotchWindowManager(SessionStore& store, AttentionCoordinator& coordinator,
                                       PrivacyGuard* privacy, NotchPickerState& pickers,
                                       UserDefaults& defaults, Desktop desktop)
    : store_(store),
      coordinator_(coordinator),
      privacy_(privacy),
      pickers_(pickers),
      defaults_(defaults),
      desktop_(std::move(desktop)) {
    // A facility left out is one the desktop does not offer.
    auto standIn = [](auto& slot, auto make) {
        if (!slot) {
            slot = make();
        }
    };
    standIn(desktop_.screens, [] { return std::make_unique<NoScreens>(); });
    standIn(desktop_.hints, [] { return std::make_unique<NoPanelWindowHints>(); });
    standIn(desktop_.pointer, [] { return std::make_unique<UnavailableInputMonitor>(); });
    standIn(desktop_.clicks, [] { return std::make_unique<UnavailableInputMonitor>(); });
    standIn(desktop_.fullScreen, [] { return std::make_unique<NoFullScreenWindows>(); });
    standIn(desktop_.hotKey, [] { return std::make_unique<UnavailableEdgeHotKey>(); });
    // Set before the shortcut can be registered, which applyPlacement() does later.
    desktop_.hotKey->action =
        self_.bind([](NotchWindowManager& self) { self.toggleFromKeyboard(); });
}

// The order matters. The observers go first, so that no change asks for a rebuild during the
// teardown. The controllers were given the pointer feed and the engine by reference, so they are
// closed and destroyed while both still exist.
NotchWindowManager::~NotchWindowManager() {
    settingsObserver_.reset();
    attentionObserver_.reset();
    screenObserver_.reset();
    for (auto& controller : controllers_) {
        controller->close();
    }
    controllers_.clear();
    if (desktop_.hotKey->hasHotKey()) {
        desktop_.hotKey->unregisterShortcut();
    }
    clicks_.reset();
    fullScreen_.reset();
    pointer_.reset();
}

// Does its work once; later calls return at the flag. The steps build on each other: the engine
// serves the prefetch and the panels, and the pointer feed must exist before rebuild() uses it.
void NotchWindowManager::start() {
    MainThread::assertOnMainThread();
    if (started_) {
        return;
    }
    started_ = true;
    engine_ = std::make_unique<QQmlEngine>();
    // The views' modules are compiled into the program, under this prefix.
    engine_->addImportPath(QStringLiteral("qrc:/qt/qml"));
    // Making the first panel window loads the OpenGL driver (a tenth of a
    // second and more); the root view's types load meanwhile, and the
    // panels' own synchronous load then finds them read.
    prefetch_ = std::make_unique<QQmlComponent>(engine_.get(), NotchScreenController::rootURL(),
                                                QQmlComponent::Asynchronous);
    pointer_ = std::make_unique<PointerFeed>(*desktop_.pointer,
                                             [this] { return desktop_.screens->screens(); });
    pointer_->start();
    rebuild();
    // The first rebuild has made its panels by now, so the head start has served its purpose.
    prefetch_.reset();
    observeScreens();
    // Any change of any setting re-examines the screens; an unchanged screen
    // list keeps the panels, so this stays cheap.
    settingsObserver_ = defaults_.changed().connect([this](const std::string&) {
        // A rebuild can destroy every controller, so it is posted instead of being run inside the
        // settings signal.
        MainActor::current().post(self_.bind([](NotchWindowManager& self) { self.rebuild(); }));
    });
    observeAttention();
}

void NotchWindowManager::observeScreens() {
    // The context object of all the connections below: Qt drops them when it is destroyed, so
    // resetting this one pointer ends the watching.
    screenObserver_ = std::make_unique<QObject>();
    auto later = [this] {
        MainActor::current().post(self_.bind([](NotchWindowManager& self) { self.rebuild(); }));
    };
    // Both signals are needed: a desktop panel that changes its size alters the available area
    // while the screen's geometry stays the same.
    auto watch = [this, later](QScreen* screen) {
        QObject::connect(screen, &QScreen::geometryChanged, screenObserver_.get(), later);
        QObject::connect(screen, &QScreen::availableGeometryChanged, screenObserver_.get(), later);
    };
    for (QScreen* screen : QGuiApplication::screens()) {
        watch(screen);
    }
    QObject::connect(qGuiApp, &QGuiApplication::screenAdded, screenObserver_.get(),
                     [later, watch](QScreen* screen) {
                         // The loop above covers only the screens present at the start, so a new
                         // one needs its own connections for later changes.
                         watch(screen);
                         later();
                     });
    QObject::connect(qGuiApp, &QGuiApplication::screenRemoved, screenObserver_.get(), later);
}

// The store reports changes of many kinds, so the handler compares the attention session with the
// one it saw last. Only a different session, including one that appears or goes away, leads to a
// new placement.
void NotchWindowManager::observeAttention() {
    lastAttention_ = store_.attentionSession();
    attentionObserver_ = store_.changed().connect([this](SessionStore::Property) {
        if (store_.attentionSession() == lastAttention_) {
            return;
        }
        // Remembered before posting, so further store changes with the same session post nothing
        // more.
        lastAttention_ = store_.attentionSession();
        MainActor::current().post(
            self_.bind([](NotchWindowManager& self) { self.applyPlacement(); }));
    });
}

// Returns one entry per screen, at the same index. An empty entry means the screen gets a notch
// panel instead of an edge strip; while the show is playing or the panel's home is not the edge,
// all entries are empty.
std::vector<std::optional<NotchWindowManager::EdgePlacement>> NotchWindowManager::edgeGeometries(
    const std::vector<brimlatch::AttachedScreen>& screens, const UserDefaults& defaults,
    bool showIsPlaying, DockSide dock, bool stageManager) {
    std::vector<std::optional<EdgePlacement>> placements(screens.size());
    if (showIsPlaying || AppSettings::panelHome(defaults) != PanelHome::edge) {
        return placements;
    }
    EdgeSidePreference preference = AppSettings::edgeSide(defaults);
    for (std::size_t i = 0; i < screens.size(); ++i) {
        const Rect& frame = screens[i].frame;
        // A stored left or right wins. Otherwise the strip avoids the Dock: a Dock on the right
        // sends it left, and any other Dock side leaves it on the right.
        ScreenSide side = preference == EdgeSidePreference::left    ? ScreenSide::left
                          : preference == EdgeSidePreference::right ? ScreenSide::right
                          : dock == DockSide::right                 ? ScreenSide::left
                                                                    : ScreenSide::right;
        // A neighbouring screen continues the desktop on a side whose 1-point
        // strip just outside the frame meets it.
        auto continues = [&](ScreenSide edge) {
            // For a frame from x 0 to 1920 the right probe covers 1920 to 1921 and the left one -1
            // to 0, so a neighbour starting at 1920 overlaps the right probe by one point.
            Rect probe{edge == ScreenSide::right ? frame.maxX() : frame.minX() - 1, frame.minY(), 1,
                       frame.height};
            for (const auto& other : screens) {
                Rect overlap = other.frame.intersection(probe);
                // Both sizes must be positive: a wider screen stacked directly above meets the
                // probe with height 0 and is no neighbour on this side.
                if (other.frame != frame && overlap.width > 0 && overlap.height > 0) {
                    return true;
                }
            }
            return false;
        };
        // The other side is tried once. The middle one of three screens in a row has neighbours on
        // both sides, so its entry stays empty.
        if (continues(side)) {
            side = side == ScreenSide::right ? ScreenSide::left : ScreenSide::right;
            if (continues(side)) {
                continue;
            }
        }
        // Beside Stage Manager's strip on the left the centre sits 0.3 down the band, otherwise
        // halfway.
        double position = side == ScreenSide::left && stageManager ? 0.3 : 0.5;
        placements[i] =
            EdgePlacement{EdgeGeometry{side, screens[i].visibleFrame, position, frame}, position};
    }
    return placements;
}

// Brings the controllers in line with the attached screens. An unchanged list keeps them and
// refreshes only the edge strips; a changed one replaces them all and carries their open state
// over. Either way the placement is applied at the end, so a changed setting takes effect even
// when no screen did.
void NotchWindowManager::rebuild() {
    MainThread::assertOnMainThread();
    auto server = desktop_.screens->screens();
    std::vector<AppSettings::PlacementScreen> placementScreens;
    for (std::size_t i = 0; i < server.size(); ++i) {
        // The position in the list serves as the display number, and the lambda below looks it up
        // in the same list. These numbers mean nothing beyond this call.
        placementScreens.push_back(
            {static_cast<DisplayID>(i), DisplayIdentity::uuidString(server[i].identity)});
    }
    AppSettings::migratePlacement(placementScreens, [&server](DisplayID index) {
        return index < server.size() && server[index].isBuiltIn;
    });
    // From here on `server`, `screens`, `geometries` and the new controllers share indexes, so all
    // of them must come from this one reading.
    server = desktop_.screens->screens();
    pointer_->screensChanged();

    auto screens = ServerScreens::attachedScreens(server);
    // The callback is optional; when unset, the show counts as not playing.
    bool showPlays = showIsPlaying && showIsPlaying();
    // Linux desktops keep no Stage Manager: its strip never takes the left.
    auto geometries =
        edgeGeometries(screens, defaults_, showPlays, EdgeSystemFacts::dockSide(), false);

    std::vector<AttachedScreen> attached;
    for (std::size_t i = 0; i < screens.size(); ++i) {
        const auto& geometry = geometries[i];
        // This record decides between refreshing and replacing. A notch screen includes its top
        // edge, so a changed menu bar height replaces the panels. An edge screen leaves it out and
        // records its side, so a changed band alone is handled by the refresh below.
        attached.push_back(
            {DisplayIdentity::id(screens[i]).value_or(screens[i].localizedName), screens[i].frame,
             geometry ? std::nullopt : std::optional(NotchGeometry::topEdge(screens[i])),
             geometry ? std::optional(geometry->geometry.side) : std::nullopt});
    }

    if (attached == attachedScreens_) {
        for (std::size_t i = 0; i < controllers_.size() && i < geometries.size(); ++i) {
            NotchScreenController& controller = *controllers_[i];
            if (!geometries[i] || !controller.model().isEdge()) {
                continue;
            }
            Rect before = controller.constantFrame();
            controller.model().refreshEdge(geometries[i]->geometry.band,
                                           geometries[i]->defaultPosition);
            // The window is placed again only if the new band really moved its frame.
            if (controller.constantFrame() != before) {
                controller.placePanel();
            }
            controller.updateHover(false);
        }
    } else {
        attachedScreens_ = attached;
        // Saved before the old controllers are destroyed and keyed by screen identifier, so a
        // panel finds its state again even if the screens come back in another order. The state of
        // a screen that is gone is dropped with the map.
        std::map<std::string, PanelCarry> carry;
        for (const auto& controller : controllers_) {
            const NotchViewModel& model = controller->model();
            carry.emplace(
                controller->screenID(),
                PanelCarry{model.sheetContent(),
                           model.strip().is<StripInteraction::open>() || model.isClickOpen(),
                           model.holdOpen()});
        }
        for (auto& controller : controllers_) {
            controller->close();
        }
        controllers_.clear();
        // Read at each press, over the controllers there are then.
        auto isOverAnyPanel = [this](Point at) {
            return std::any_of(
                controllers_.begin(), controllers_.end(),
                [at](const auto& controller) { return controller->isOverSurface(at); });
        };
        // Passes on the pointer feed and the engine by dereferencing them, so start() must have
        // created both.
        NotchScreenController::Services services{
            store_,    coordinator_, privacy_,     pickers_,        defaults_,     *desktop_.hints,
            *pointer_, *engine_,     openSettings, canOpenSettings, isOverAnyPanel};
        for (std::size_t i = 0; i < server.size(); ++i) {
            const auto& geometry = geometries[i];
            auto controller = std::make_unique<NotchScreenController>(
                server, i, services, geometry ? std::optional(geometry->geometry) : std::nullopt,
                geometry ? geometry->defaultPosition : 0.5);
            // A screen that was not there before has no entry and starts with a fresh model.
            if (auto found = carry.find(controller->screenID()); found != carry.end()) {
                controller->model().adopt(found->second);
            }
            controllers_.push_back(std::move(controller));
        }
    }
    applyPlacement();
}

// Made at first use, so no tracker exists until the placement first asks for the last clicked
// screen. applyPlacement() tests `clicks_` directly where it must not create one.
ClickedScreenTracker& NotchWindowManager::clicks() {
    if (!clicks_) {
        clicks_ = std::make_unique<ClickedScreenTracker>(
            *desktop_.clicks, [this] { return desktop_.screens->screens(); });
        clicks_->onChange = self_.bind([](NotchWindowManager& self) { self.applyPlacement(); });
    }
    return *clicks_;
}

// Made at first use like the click tracker, but each placement pass calls this, so it exists from
// the first pass on.
FullScreenWatcher& NotchWindowManager::fullScreen() {
    if (!fullScreen_) {
        fullScreen_ = std::make_unique<FullScreenWatcher>(
            *desktop_.fullScreen, [this] { return desktop_.screens->screens(); });
        fullScreen_->onChange = self_.bind([](NotchWindowManager& self) { self.applyPlacement(); });
    }
    return *fullScreen_;
}

// Works out the wanted state from the current settings, trackers and sessions, compares it with
// what is there and changes only the differences. That makes it fit to be called after any change,
// however often.
void NotchWindowManager::applyPlacement() {
    MainThread::assertOnMainThread();
    EdgeHotKey& hotKey = *desktop_.hotKey;
    bool anyEdge = std::any_of(controllers_.begin(), controllers_.end(),
                               [](const auto& controller) { return controller->model().isEdge(); });
    // The shortcut is held only while some screen has an edge strip and the setting allows it.
    // Asking hasHotKey() first avoids registering it twice or releasing one that is not held.
    if (anyEdge && AppSettings::edgeHotKey(defaults_)) {
        if (!hotKey.hasHotKey()) {
            hotKey.registerShortcut();
        }
    } else if (hotKey.hasHotKey()) {
        hotKey.unregisterShortcut();
    }

    NotchPlacement placement(defaults_.optionalString(NotchPlacement::settingKey));
    if (std::holds_alternative<NotchPlacement::lastClicked>(placement.value)) {
        clicks().start();
    } else if (clicks_) {
        // The tracker is stopped but kept. Its screen is still read below, yet the resolver uses
        // it only for the last-clicked placement.
        clicks_->stop();
    }
    bool hides = defaults_.boolean(hidesOverFullScreenKey, false);
    // Watched whatever the setting: a panel left under a full-screen window
    // still rests its companions.
    fullScreen().start();

    std::vector<ScreenFacts> facts;
    // Filled in the order of `controllers_`, because the loop further down pairs facts[i] with
    // controllers_[i].
    for (const auto& controller : controllers_) {
        bool covered = fullScreen_ && fullScreen_->coveredScreenIDs().count(controller->screenID());
        facts.push_back({controller->screenID(), controller->isBuiltIn(), covered});
    }
    std::optional<std::string> lastClicked = clicks_ ? clicks_->screenID() : std::nullopt;
    const bool needed = store_.attentionSession().has_value();
    auto active =
        NotchPlacementResolver::activeScreenIDs(facts, placement, lastClicked, hides, needed);
    for (std::size_t i = 0; i < controllers_.size(); ++i) {
        // A panel the setting shows over the film, for a session that needs
        // the user, is in front of it.
        const bool covered = facts[i].isCoveredByFullScreenWindow && !(hides && needed);
        controllers_[i]->panel().setProperty(companionsCoveredProperty, covered);
    }

    for (auto& controller : controllers_) {
        bool wanted = active.count(controller->screenID()) > 0;
        // Panels already in the wanted state are left alone, so repeated passes do not show or
        // hide them again.
        if (wanted == controller->isShown()) {
            continue;
        }
        if (wanted) {
            controller->show();
        } else {
            controller->hide();
            NotchViewModel& model = controller->model();
            // An announcement still under way would otherwise go on for a panel that was just
            // hidden.
            if (!model.announcementPhase().is<NotchViewModel::AnnouncementPhase::idle>()) {
                model.cancelAnnouncements("screen hidden");
            }
        }
        controller->updateHover(false);
    }
}

// One panel is enough, but it must meet all three conditions: a controller marked as shown does
// not count while its window is off the screen or its sheet is not expanded.
bool NotchWindowManager::isShowingSheet() const {
    return std::any_of(controllers_.begin(), controllers_.end(), [](const auto& controller) {
        return controller->isShown() && controller->panel().isOnScreen() &&
               controller->model().presentation() == PanelPresentation::expanded;
    });
}

// Ends quietly for an unknown session and for one whose state yields no event.
void NotchWindowManager::announceOnBar(const std::string& sessionID) {
    auto found = store_.sessions().find(sessionID);
    if (found == store_.sessions().end()) {
        return;
    }
    auto event = BarAnnouncementEvent::make(found->second, currentDate());
    if (!event) {
        return;
    }
    if (!AppSettings::showsBarLine(defaults_)) {
        // The setting removes only the line of text; the event itself still goes to every
        // controller, including those of hidden panels.
        event->line.reset();
    }
    for (auto& controller : controllers_) {
        controller->model().announce(*event);
    }
}

// Releasing and holding are not symmetric. A release goes to every controller, since the one held
// earlier may be hidden by now or no longer under the pointer. A hold goes to a single shown
// panel: the named screen's, else the one under the pointer, else the first.
void NotchWindowManager::setHoldOpen(bool hold, const std::optional<std::string>& screenID) {
    if (!hold) {
        for (auto& controller : controllers_) {
            controller->setHoldOpen(false);
        }
        return;
    }
    std::vector<NotchScreenController*> visible;
    for (auto& controller : controllers_) {
        if (controller->isShown()) {
            visible.push_back(controller.get());
        }
    }
    if (visible.empty()) {
        return;
    }
    NotchScreenController* target = nullptr;
    if (screenID) {
        for (auto* controller : visible) {
            if (controller->screenID() == *screenID) {
                target = controller;
                break;
            }
        }
    }
    // Also reached when a screen was named but its panel is not shown, so the request then falls
    // to another panel.
    if (!target) {
        if (auto pointer = pointer_ ? pointer_->location() : std::nullopt) {
            for (auto* controller : visible) {
                if (controller->screenFrame().contains(*pointer)) {
                    target = controller;
                    break;
                }
            }
        }
    }
    (target ? target : visible.front())->setHoldOpen(true);
}

// Prefers the shown panel on the pointer's screen and falls back to the first shown one. The
// result tells only whether a panel was found, not what the click did to it.
bool NotchWindowManager::openUnderPointer() {
    MainThread::assertOnMainThread();
    NotchScreenController* target = nullptr;
    auto pointer = pointer_ ? pointer_->location() : std::nullopt;
    for (auto& controller : controllers_) {
        if (!controller->isShown()) {
            continue;
        }
        // Holds the fallback while the search goes on; a later screen containing the pointer
        // replaces it.
        if (!target) {
            target = controller.get();
        }
        if (pointer && controller->screenFrame().contains(*pointer)) {
            target = controller.get();
            break;
        }
    }
    if (target) {
        target->model().handleCollapsedClick();
    }
    return target != nullptr;
}

// Without a screen identifier the growth applies to every controller, with one only to the
// matching screen; an unknown identifier changes nothing.
void NotchWindowManager::letSheetGrow(const std::optional<std::string>& screenID) {
    latch::Spring page{latch::LatchMotion::pageResponse, latch::LatchMotion::pageDamping};
    for (auto& controller : controllers_) {
        if (!screenID || controller->screenID() == *screenID) {
            controller->model().movesSheet(page, sheetGrowthSeconds);
        }
    }
}

// Considers only shown edge panels, so the shortcut never acts on a notch panel.
void NotchWindowManager::toggleFromKeyboard() {
    std::vector<NotchScreenController*> candidates;
    for (auto& controller : controllers_) {
        if (controller->model().isEdge() && controller->isShown()) {
            candidates.push_back(controller.get());
        }
    }
    if (candidates.empty()) {
        return;
    }
    // The first candidate stays the target when the pointer's position is unknown or lies on a
    // screen without a shown strip.
    NotchScreenController* target = candidates.front();
    if (auto pointer = pointer_->location()) {
        for (auto* controller : candidates) {
            if (controller->screenFrame().contains(*pointer)) {
                target = controller;
                break;
            }
        }
    }
    NotchViewModel& model = target->model();
    // The strip's current state decides the direction, so a strip opened by other means is closed
    // by the next press.
    if (model.strip().is<StripInteraction::open>()) {
        model.closeStrip("keyboard");
    } else {
        model.openStrip();
    }
}

}  // namespace brimlatch
