// The notch column offscreen over a real view model, store and coordinator on
// the virtual clock, for tests of the column and of the sheet inside it.
#pragma once

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QImage>
#include <QMouseEvent>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>

#include <memory>

#include "Windows/ViewModel/NotchViewModelBridge.hpp"
#include "tests/Windows/ViewModel/ViewModelWorld.hpp"

namespace brimlatch::testing {

/// Enough turns for the list's cards, made a turn after their tiles are laid
/// out, to report their heights up to the model.
inline void settle() {
    for (int i = 0; i < 8; ++i) {
        QCoreApplication::processEvents();
    }
}

class NotchContainerScene {
  public:
    /// `animates` false: the column jumps to every new size at once.
    NotchContainerScene(NotchViewModelBridge& bridge, int width = 900, int height = 420,
                        bool animates = false) {
        engine_.addImportPath("qrc:/qt/qml");
        QQmlComponent component(&engine_);
        component.setData(QByteArray("import QtQuick\nimport Brimlatch.Notch\n"
                                     "NotchContainer { animates: ") +
                              (animates ? "true" : "false") + " }",
                          QUrl("qrc:/NotchContainerTest.qml"));
        root_.reset(qobject_cast<QQuickItem*>(component.create()));
        if (!root_) {
            ADD_FAILURE() << component.errorString().toStdString();
            return;
        }
        root_->setSize({double(width), double(height)});
        root_->setProperty("viewModel", QVariant::fromValue(&bridge));
        window_.resize(width, height);
        window_.setColor(QColor(90, 110, 140));
        root_->setParentItem(window_.contentItem());
        window_.show();
        settle();
    }

    ~NotchContainerScene() {
        // Popups hand their items to deleteLater, which the application's
        // event loop would run.
        root_.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    QQuickItem* root() const { return root_.get(); }
    QQmlEngine& engine() { return engine_; }

    template <class T = QQuickItem>
    T* find(const char* name) const {
        return root_ ? root_->findChild<T*>(QString::fromLatin1(name)) : nullptr;
    }
    /// The visible items of that name, through the item tree (a repeater's
    /// items are not its object children).
    QList<QQuickItem*> all(const char* name) const {
        QList<QQuickItem*> found;
        collect(root_.get(), QString::fromLatin1(name), found);
        return found;
    }

    /// Lays out what the last event pass made, as the window's next frame
    /// would: a new row's place is known only then.
    void layOut() { window_.grabWindow(); }

    void mouse(QEvent::Type type, QPointF scene, Qt::MouseButton button = Qt::LeftButton) {
        if (type == QEvent::MouseButtonPress) {
            // A user presses what has been drawn, and the pointer gets there
            // before the button goes down: without the move, a press on a
            // row made since the last one sometimes reached nothing.
            layOut();
            QMouseEvent arrive(QEvent::MouseMove, scene, scene, window_.mapToGlobal(scene),
                               Qt::NoButton, Qt::NoButton, Qt::NoModifier);
            QCoreApplication::sendEvent(&window_, &arrive);
        }
        const Qt::MouseButtons held =
            type == QEvent::MouseButtonRelease ? Qt::MouseButtons{} : Qt::MouseButtons{button};
        QMouseEvent event(type, scene, scene, window_.mapToGlobal(scene), button, held,
                          Qt::NoModifier);
        QCoreApplication::sendEvent(&window_, &event);
        settle();
    }

    /// The window's picture, also written to $BRIMLATCH_SHOT_DIR/<name>.png.
    QImage grab(const char* name) {
        settle();
        QImage image = window_.grabWindow();
        const QByteArray folder = qgetenv("BRIMLATCH_SHOT_DIR");
        if (!folder.isEmpty()) {
            image.save(QString::fromUtf8(folder) + "/" + name + ".png");
        }
        return image;
    }

    /// The setting as the views read it.
    void setReduceMotion(bool on) {
        const int type = qmlTypeId("Brimlatch.Latch", 1, 0, "LatchSettings");
        auto* settings = engine_.singletonInstance<QObject*>(type);
        ASSERT_NE(settings, nullptr);
        settings->setProperty("reduceMotion", on);
        settle();
    }

  private:
    static void collect(QQuickItem* item, const QString& name, QList<QQuickItem*>& found) {
        if (!item || !item->isVisible()) {
            return;
        }
        if (item->objectName() == name) {
            found.append(item);
        }
        for (auto* child : item->childItems()) {
            collect(child, name, found);
        }
    }

    QQmlEngine engine_;
    QQuickWindow window_;
    std::unique_ptr<QQuickItem> root_;
};

/// A bar on a screen of `barHeight` with a Claude session asking and a
/// Codex one working.
struct Desk {
    ViewModelWorld world;
    std::unique_ptr<NotchViewModel> model;
    std::unique_ptr<NotchViewModelBridge> bridge;

    explicit Desk(double barHeight = 32) {
        world.add("brim", ViewModelWorld::permission());
        world.add("latch", SessionStatus::working(), AgentKind::codex);
        model = world.notch({true, 185, barHeight, 257, 944});
        bridge = std::make_unique<NotchViewModelBridge>(*model);
    }
};

inline QPointF centreOf(QQuickItem* item) {
    return item->mapToScene({item->width() / 2, item->height() / 2});
}

}  // namespace brimlatch::testing
