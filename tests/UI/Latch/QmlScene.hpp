// Loads a snippet of QML that imports the design system (and, when named, one
// view module) into an offscreen window, for tests that look at items, their
// geometry, texts and states.
#pragma once

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QMouseEvent>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>

#include <memory>

class QmlScene {
  public:
    explicit QmlScene(const QByteArray& body) : QmlScene({}, body) {}

    QmlScene(const QByteArray& module, const QByteArray& body) {
        engine_.addImportPath("qrc:/qt/qml");
        QQmlComponent component(&engine_);
        const QByteArray imports = module.isEmpty() ? QByteArray() : "import " + module + "\n";
        component.setData("import QtQuick\nimport Brimlatch.Latch\n" + imports + body,
                          QUrl("qrc:/Test.qml"));
        root_.reset(qobject_cast<QQuickItem*>(component.create()));
        if (!root_) {
            ADD_FAILURE() << component.errorString().toStdString();
            return;
        }
        window_.resize(std::max(1, int(root_->width())), std::max(1, int(root_->height())));
        root_->setParentItem(window_.contentItem());
        window_.show();
        settle();
        // The pointer starts away from every item, whatever an earlier test left.
        const QPointF away(-50, -50);
        QMouseEvent leave(QEvent::MouseMove, away, away, window_.mapToGlobal(away), Qt::NoButton,
                          Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&window_, &leave);
        settle();
    }

    QQuickItem* root() const { return root_.get(); }
    QQuickWindow& window() { return window_; }

    QQuickItem* item(const char* name) const {
        auto* found = root_ ? root_->findChild<QQuickItem*>(QString::fromLatin1(name)) : nullptr;
        if (!found && root_ && root_->objectName() == QLatin1String(name)) {
            found = root_.get();
        }
        EXPECT_NE(found, nullptr) << "no item named " << name;
        return found;
    }

    QObject* object(const char* name) const {
        return root_ ? root_->findChild<QObject*>(QString::fromLatin1(name)) : nullptr;
    }

    /// A time for the next event the tests make, in milliseconds, `step`
    /// after the one before. Every made event takes its time from here: the
    /// pointer keeps the time of the last event it saw, and a press timed
    /// before that reads as held for ever, so a tap handler took a click
    /// that followed a test's timed wheel for a long press and let it go.
    /// A press is a second after the event before it, never one click of
    /// a double click with it.
    static ulong eventTime(ulong step = 16) {
        static ulong clock = 1000;
        return clock += step;
    }

    static void settle() {
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::processEvents();
        }
    }

    /// A mouse event at the centre of `item`, in window coordinates.
    void mouse(QEvent::Type type, QQuickItem* item, Qt::MouseButton button = Qt::LeftButton,
               QPointF offset = {}) {
        if (type == QEvent::MouseButtonPress) {
            // Positioners and layouts place their children when the window
            // polishes, which a loaded machine may not have reached yet: a
            // press aimed from stale positions lands on a neighbour.
            window_.grabWindow();
        }
        const QPointF local = QPointF(item->width() / 2, item->height() / 2) + offset;
        const QPointF scene = item->mapToScene(local);
        const Qt::MouseButtons held =
            type == QEvent::MouseButtonRelease || type == QEvent::MouseMove
                ? Qt::MouseButtons{}
                : Qt::MouseButtons{button};
        QMouseEvent event(type, scene, scene, window_.mapToGlobal(scene),
                          type == QEvent::MouseMove ? Qt::NoButton : button, held, Qt::NoModifier);
        event.setTimestamp(eventTime(type == QEvent::MouseButtonPress ? 1000 : 16));
        QCoreApplication::sendEvent(&window_, &event);
        settle();
    }

    void click(QQuickItem* item) {
        mouse(QEvent::MouseButtonPress, item);
        mouse(QEvent::MouseButtonRelease, item);
    }

  private:
    QQmlEngine engine_;
    QQuickWindow window_;
    std::unique_ptr<QQuickItem> root_;
};
