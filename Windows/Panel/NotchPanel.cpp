#include "Windows/Panel/NotchPanel.hpp"

#include <QGuiApplication>
#include <QScreen>

#include <algorithm>
#include <utility>
#include <vector>

#include <QMouseEvent>
#include <QQuickGraphicsConfiguration>
#include <QSurfaceFormat>

namespace brimlatch {

NotchPanel::NotchPanel(PanelWindowHints& hints) : hints_(hints) {
    setFlags(Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
             Qt::WindowDoesNotAcceptFocus);
    // The panel draws flat 2D content whose clips are all upright
    // rectangles (scissored): a depth and stencil buffer the size of the
    // window would only be cleared every frame and held for nothing, which
    // under a software OpenGL is some MiB of the process's memory.
    QSurfaceFormat format = this->format();
    format.setAlphaBufferSize(8);
    format.setDepthBufferSize(0);
    format.setStencilBufferSize(0);
    setFormat(format);
    // A configuration of its own, not a copy of the window's: Qt 6.4 leaks
    // the one a shared configuration detaches into.
    QQuickGraphicsConfiguration graphics;
    graphics.setDepthBufferFor2D(false);
    setGraphicsConfiguration(graphics);
    setColor(Qt::transparent);
    setTitle(QStringLiteral("Brimlatch"));
    connect(this, &QWindow::activeChanged, this, [this] {
        if (!isActive()) {
            // Whatever took the keyboard from the panel keeps it.
            keysCameFrom_.reset();
            didResignKey_.emit();
        }
    });
}

NotchPanel::~NotchPanel() {
    // The window reports its deactivation while it is torn down, after the
    // text fields' side of it has gone.
    disconnect(this, &QWindow::activeChanged, this, nullptr);
}

std::uint32_t NotchPanel::windowID() {
    return static_cast<std::uint32_t>(winId());
}

namespace {

/// The toolkit's screen of an X screen: it lists the screens of each X screen
/// together (they are each other's virtual siblings), the default X screen's
/// first and the others in the display's order.
QScreen* screenOfXScreen(int xScreen, int defaultXScreen) {
    std::vector<QScreen*> desktops;
    for (QScreen* screen : QGuiApplication::screens()) {
        const auto siblings = screen->virtualSiblings();
        QScreen* first = siblings.isEmpty() ? screen : siblings.first();
        if (std::find(desktops.begin(), desktops.end(), first) == desktops.end()) {
            desktops.push_back(first);
        }
    }
    const int index = xScreen == defaultXScreen  ? 0
                      : xScreen < defaultXScreen ? xScreen + 1
                                                 : xScreen;
    return index >= 0 && index < static_cast<int>(desktops.size()) ? desktops[index] : nullptr;
}

}  // namespace

void NotchPanel::place(const ServerRect& frame, int xScreen, int defaultXScreen) {
    QScreen* target = screenOfXScreen(xScreen, defaultXScreen);
    if (target && target != screen()) {
        // A window lives on one X screen's root: another screen's panel is
        // made there.
        setScreen(target);
    }
    setGeometry(frame.x, frame.y, frame.width, frame.height);
}

void NotchPanel::present() {
    if (isVisible()) {
        return;
    }
    // The desktop drops the states of a hidden window, so they are given
    // again before each showing.
    applyHints();
    regionFramed_ = false;
    show();
}

void NotchPanel::withdraw() {
    hide();
}

void NotchPanel::applyHints() {
    std::uint32_t id = windowID();
    hints_.makePanel(id, PanelWindowHints::WindowType::notification);
    hints_.setTakesFocus(id, canBecomeKey());
    hints_.setInputRegion(id, region_);
    regionApplied_ = true;
}

void NotchPanel::setInputRegion(std::vector<ServerRect> rects) {
    if (regionApplied_ && rects == region_) {
        return;
    }
    region_ = std::move(rects);
    hints_.setInputRegion(windowID(), region_);
    regionApplied_ = true;
}

void NotchPanel::setAllowsKeyForTextEntry(bool allows) {
    if (allows != allowsKeyForTextEntry_) {
        allowsKeyForTextEntry_ = allows;
        focusRuleChanged();
    }
}

void NotchPanel::setAllowsKeyForConversation(bool allows) {
    if (allows && !allowsKeyForConversation_ && !isActive() && handle()) {
        // The window that had the keys before the page took them gets them
        // back when the panel lets them go.
        const std::uint32_t panel = windowID();
        const auto active = hints_.activeWindow(panel);
        keysCameFrom_ = active && *active != panel ? active : std::nullopt;
    } else if (!allows && !isActive()) {
        keysCameFrom_.reset();
    }
    if (allows != allowsKeyForConversation_) {
        allowsKeyForConversation_ = allows;
        focusRuleChanged();
    }
}

void NotchPanel::focusRuleChanged() {
    bool takesFocus = canBecomeKey();
    if (flags().testFlag(Qt::WindowDoesNotAcceptFocus) == !takesFocus) {
        return;
    }
    // The toolkit refuses to activate a window flagged against focus, and
    // rewrites the window's type with its flags: the hints follow.
    setFlag(Qt::WindowDoesNotAcceptFocus, !takesFocus);
    applyHints();
}

void NotchPanel::makeKeyAndOrderFront() {
    raise();
    requestActivate();
}

void NotchPanel::resignKey() {
    // The panel stops accepting the focus. The toolkit cannot hand it back
    // to whoever had it: the window the conversation took the keys from is
    // asked for again, unless the user activated another one meanwhile.
    const auto back = std::exchange(keysCameFrom_, std::nullopt);
    const bool stillActive = isActive();
    focusRuleChanged();
    if (!back || !stillActive || !handle()) {
        return;
    }
    const std::uint32_t panel = windowID();
    const auto active = hints_.activeWindow(panel);
    if (!active || *active == panel || *active == *back) {
        hints_.activate(*back);
    }
}

bool NotchPanel::event(QEvent* event) {
    if (event->type() == QEvent::MouseButtonPress) {
        auto button = static_cast<QMouseEvent*>(event)->button();
        if (button == Qt::LeftButton || button == Qt::RightButton) {
            notePressed(this);
        }
    }
    bool handled = QQuickWindow::event(event);
    switch (event->type()) {
        case QEvent::Show:
        case QEvent::Hide:
            refreshOnScreen();
            break;
        case QEvent::Enter:
        case QEvent::Leave:
        case QEvent::MouseMove:
            pointerSeen_.emit();
            break;
        default:
            break;
    }
    return handled;
}

void NotchPanel::exposeEvent(QExposeEvent* event) {
    QQuickWindow::exposeEvent(event);
    if (isExposed() && !regionFramed_) {
        // Shown: the window manager has framed the window by now, and the
        // frame must pass clicks through as the window does.
        regionFramed_ = true;
        hints_.setInputRegion(windowID(), region_);
    }
    refreshOnScreen();
}

void NotchPanel::refreshOnScreen() {
    bool onScreen = isVisible() && isExposed();
    if (onScreen != onScreen_) {
        onScreen_ = onScreen;
        Q_EMIT isOnScreenChanged();
    }
}

}  // namespace brimlatch
