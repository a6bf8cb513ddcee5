#include "UI/Latch/FocusVisibility.hpp"

#include <QEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QQmlEngine>
#include <QWindow>

#include "UI/Latch/Palette.hpp"

namespace brimlatch::latch {
namespace {

bool isModifier(int key) {
    switch (key) {
        case Qt::Key_Shift:
        case Qt::Key_Control:
        case Qt::Key_Meta:
        case Qt::Key_Alt:
        case Qt::Key_AltGr:
        case Qt::Key_CapsLock:
        case Qt::Key_NumLock:
        case Qt::Key_ScrollLock:
        case Qt::Key_Super_L:
        case Qt::Key_Super_R:
        case Qt::Key_Hyper_L:
        case Qt::Key_Hyper_R:
            return true;
        default:
            return false;
    }
}

}  // namespace

FocusVisibility::FocusVisibility(bool watching, QObject* parent)
    : QObject(parent), watching_(watching) {
    if (!watching_ || !qGuiApp) {
        return;
    }
    // Sees every event of the application before its receiver does, and
    // passes it on unchanged.
    qGuiApp->installEventFilter(this);
    // A window of the application that comes to the front shows no ring
    // until the next key press.
    connect(qGuiApp, &QGuiApplication::focusWindowChanged, this, [this](QWindow* window) {
        if (window && fromKeyboard_) {
            setFromKeyboard(false);
        }
    });
}

FocusVisibility::~FocusVisibility() {
    if (watching_ && qGuiApp) {
        qGuiApp->removeEventFilter(this);
    }
}

FocusVisibility& FocusVisibility::shared() {
    static auto* instance = new FocusVisibility(true);
    return *instance;
}

FocusVisibility* FocusVisibility::create(QQmlEngine*, QJSEngine*) {
    auto* instance = &shared();
    QQmlEngine::setObjectOwnership(instance, QQmlEngine::CppOwnership);
    return instance;
}

void FocusVisibility::setFromKeyboard(bool fromKeyboard) {
    if (fromKeyboard_ == fromKeyboard) {
        return;
    }
    fromKeyboard_ = fromKeyboard;
    Q_EMIT fromKeyboardChanged();
}

QColor FocusVisibility::indicator() {
    QColor colour = Palette::link();
    colour.setAlphaF(0.5f);
    return colour;
}

bool FocusVisibility::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
        case QEvent::KeyPress:
            // A modifier alone is no key press here: it only changes the
            // flags of the keys to come.
            if (!isModifier(static_cast<QKeyEvent*>(event)->key())) {
                setFromKeyboard(true);
            }
            break;
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
            setFromKeyboard(false);
            break;
        default:
            // Moves, scrolling, key releases and modifier changes leave it.
            break;
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace brimlatch::latch
