// The start-up sequence joins the notch text fields to the attention
// coordinator: a field typed into in a running panel holds that panel open,
// and the coordinator ends its typing when the panel closes. The whole
// start-up runs in a second run of this program, on the xcb platform of a
// desktop of its own (Xvfb and openbox), since Qt picks its platform once
// per process and the start-up fills process-wide slots for good.
#include <gtest/gtest.h>

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>

#include <memory>

#include "App/Shell/AppServices.hpp"
#include "UI/Attention/AttentionCoordinator.hpp"
#include "UI/TextEntry/NotchTextFieldController.hpp"
#include "Windows/Panel/NotchPanel.hpp"
#include "Windows/ViewModel/NotchViewModelBridge.hpp"
#include "tests/App/Shell/WholeAppDesktop.hpp"

namespace brimlatch::testing {
namespace {

constexpr const char* desktopVariable = "BRIMLATCH_TEXT_ENTRY_STARTUP_DESKTOP";

TEST(TextEntryAtStartUp, aFieldInARunningPanelRegistersWithTheCoordinator) {
    runOnOwnDesktop(desktopVariable, "TextEntryStartUpDesktop.*");
}

/// Runs only inside the second run, on the desktop the first one started.
class TextEntryStartUpDesktop : public WholeAppDesktop {
  protected:
    TextEntryStartUpDesktop() : WholeAppDesktop(desktopVariable) {}
};

TEST_F(TextEntryStartUpDesktop, typingHoldsThePanelOpenUntilTheCoordinatorEndsIt) {
    // The pointer rests away from the panel, which only typing holds open.
    ASSERT_NO_FATAL_FAILURE(startApp());
    NotchPanel* panel = this->panel();
    auto* model = viewModel();
    ASSERT_TRUE(model);
    using Presentation = NotchViewModelBridge::Presentation;
    ASSERT_EQ(model->presentation(), Presentation::Collapsed);
    auto coordinator = AppServices::coordinator().get();
    ASSERT_TRUE(coordinator);

    // A field shown in the panel takes the keyboard and tells the
    // coordinator, which keeps the panel open while the user types.
    QQmlEngine engine;
    engine.addImportPath("qrc:/qt/qml");
    QQmlComponent component(&engine);
    component.setData(
        "import QtQuick\nimport Brimlatch.Latch\nimport Brimlatch.TextEntry\n"
        "NotchTextField { width: 200; height: 20 }",
        QUrl("qrc:/Field.qml"));
    std::unique_ptr<QQuickItem> field(qobject_cast<QQuickItem*>(component.create()));
    ASSERT_TRUE(field) << component.errorString().toStdString();
    auto* controller = field->findChild<latch::NotchTextFieldController*>();
    ASSERT_TRUE(controller);
    field->setParentItem(panel->contentItem());
    ASSERT_TRUE(until([&] { return controller->holding(); })) << "the field took no keyboard";
    EXPECT_TRUE(until([&] { return coordinator->textEntryPanel() == panel->identity(); }))
        << "the coordinator was not told of the typing";
    EXPECT_TRUE(until([&] { return model->presentation() == Presentation::Expanded; }))
        << "typing did not hold the panel open";
    EXPECT_TRUE(until([&] { return panel->isActive(); })) << "the panel did not take the keys";

    // The panel closing ends the typing through the coordinator.
    coordinator->endTextEntry(panel->identity(), "panel closed");
    EXPECT_FALSE(controller->holding());
    EXPECT_FALSE(panel->allowsKeyForTextEntry());
    EXPECT_EQ(coordinator->textEntryPanel(), std::nullopt);
    EXPECT_TRUE(until([&] { return model->presentation() == Presentation::Collapsed; }));

    field.reset();
    stopApp();
    EXPECT_EQ(latch::TextEntryRegistry::current(), nullptr)
        << "the registry outlived the coordinator's owner";
}

}  // namespace
}  // namespace brimlatch::testing
