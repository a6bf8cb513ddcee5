// An edge-mode view of the design system over a real edge-mode view model and
// store, drawn offscreen in a window of its own with the screen's strip model.
#pragma once

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>

#include <memory>

#include "UI/Edge/EdgeStripModel.hpp"
#include "tests/Windows/ViewModel/ViewModelWorld.hpp"

namespace brimlatch::testing {

class EdgeViewTest : public ::testing::Test {
  protected:
    /// `type` from Brimlatch.Edge, `width` × `height`, given the strip.
    void show(const char* type, int width, int height) {
        strip = std::make_unique<EdgeStripModel>(*model, world.store, world.coordinator,
                                                 world.defaults);
        engine.addImportPath("qrc:/qt/qml");
        QQmlComponent component(&engine);
        component.setData(
            QByteArray("import QtQuick\nimport Brimlatch.Latch\nimport Brimlatch.Edge\n") + type +
                " { width: " + QByteArray::number(width) +
                "; height: " + QByteArray::number(height) + " }",
            QUrl("qrc:/EdgeView.qml"));
        ASSERT_TRUE(component.isReady()) << component.errorString().toStdString();
        view.reset(qobject_cast<QQuickItem*>(component.createWithInitialProperties(
            {{"strip", QVariant::fromValue<QObject*>(strip.get())}})));
        ASSERT_TRUE(view) << component.errorString().toStdString();
        view->setParentItem(window.contentItem());
        window.resize(std::max(width, 40), height + 60);
        window.show();
        QCoreApplication::processEvents();
    }

    ViewModelWorld world;
    std::unique_ptr<NotchViewModel> model = world.edge();
    std::unique_ptr<EdgeStripModel> strip;
    QQmlEngine engine;
    QQuickWindow window;
    std::unique_ptr<QQuickItem> view;
};

}  // namespace brimlatch::testing
