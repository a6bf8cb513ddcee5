/*
 * Numbers Qt's screens and reports a change whenever one is added, removed or changes geometry.
 * Ids are handed out lazily by idOf, so the const queries also write to the id map and must stay
 * on the main thread. Mirroring is worked out afresh from the current geometries on each query.
 */
#include "App/Shell/QtDisplayConfiguration.hpp"

#include <QGuiApplication>
#include <QScreen>

namespace brimlatch {

QtDisplayConfiguration::QtDisplayConfiguration() : context_(std::make_unique<QObject>()) {
    // Qt tells of screens on the main thread, which is the main actor.
    auto tell = [this] { changed_.emit(); };
    // context_ is the receiver of these connections, so destroying it ends them; as the last
    // member it goes before the signal and map they use.
    QObject::connect(qGuiApp, &QGuiApplication::screenAdded, context_.get(),
                     [this, tell](QScreen* screen) {
                         watch(screen);
                         tell();
                     });
    QObject::connect(qGuiApp, &QGuiApplication::screenRemoved, context_.get(),
                     [this, tell](QScreen* screen) {
                         // A later screen allocated at the same address must not inherit this id.
                         ids_.erase(screen);
                         tell();
                     });
    // Screens already present do not emit screenAdded.
    for (QScreen* screen : QGuiApplication::screens()) {
        watch(screen);
    }
}

QtDisplayConfiguration::~QtDisplayConfiguration() = default;

void QtDisplayConfiguration::watch(QScreen* screen) {
    QObject::connect(screen, &QScreen::geometryChanged, context_.get(),
                     [this] { changed_.emit(); });
}

DisplayID QtDisplayConfiguration::idOf(const QScreen* screen) const {
    // An existing entry keeps its id; the counter advances only on insertion, so erased ids are
    // not reused.
    auto [found, added] = ids_.try_emplace(screen, nextID_);
    if (added) {
        ++nextID_;
    }
    return found->second;
}

std::optional<std::vector<DisplayID>> QtDisplayConfiguration::activeDisplays() const {
    std::vector<DisplayID> displays;
    for (const QScreen* screen : QGuiApplication::screens()) {
        displays.push_back(idOf(screen));
    }
    return displays;
}

// Only identical rectangles count: two screens at (0,0) sized 1920x1080 mirror, but moving one to
// (1920,0) gives false, as does an unknown id.
bool QtDisplayConfiguration::isInMirrorSet(DisplayID display) const {
    const QList<QScreen*> screens = QGuiApplication::screens();
    for (const QScreen* screen : screens) {
        if (idOf(screen) != display) {
            continue;
        }
        for (const QScreen* other : screens) {
            if (other != screen && other->geometry() == screen->geometry()) {
                return true;
            }
        }
    }
    return false;
}

Connection QtDisplayConfiguration::observeChanges(std::function<void()> onChange) {
    return changed_.connect([onChange = std::move(onChange)] { onChange(); });
}

}  // namespace brimlatch
