/*
 * Keeps the set of covered screens in step with the full-screen windows. Each notice from the
 * window source leads to a complete recount in refresh(), and onChange is called only when the
 * resulting set differs.
 */
#include "Windows/Placement/FullScreenWatcher.hpp"

#include "Core/Runtime/MainThread.hpp"
#include "Platform/Desktop/FullScreenCover.hpp"
#include "Windows/Geometry/DisplayIdentity.hpp"

namespace brimlatch {

FullScreenWatcher::FullScreenWatcher(FullScreenWindows& windows, Screens screens)
    : windows_(windows), screens_(std::move(screens)) {}

FullScreenWatcher::~FullScreenWatcher() {
    stop();
}

void FullScreenWatcher::start() {
    MainThread::assertOnMainThread();
    if (watching_) {
        return;
    }
    // Must be set before refresh(), which returns at once while not watching.
    watching_ = true;
    windows_.startWatching([this] { refresh(); });
    refresh();
}

void FullScreenWatcher::stop() {
    MainThread::assertOnMainThread();
    if (watching_) {
        windows_.stopWatching();
        watching_ = false;
    }
    coveredScreenIDs_.clear();
}

void FullScreenWatcher::refresh() {
    if (!watching_) {
        return;
    }
    std::set<std::string> covered;
    for (const auto& identity : FullScreenCover::coveredScreens(windows_.windows(), screens_())) {
        covered.insert(DisplayIdentity::uuidString(identity));
    }
    // Sets are compared, so the order in which screens are found makes no difference.
    if (covered != coveredScreenIDs_) {
        coveredScreenIDs_ = std::move(covered);
        if (onChange) {
            onChange();
        }
    }
}

}  // namespace brimlatch
