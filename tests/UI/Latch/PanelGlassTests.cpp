/*
 * Checks how the panel's ground is chosen and drawn. A stored material and the reduce-transparency
 * flag are resolved to a kind of glass, the kind, ground and solidity give a tint, and
 * PanelMaterial shows the outcome in QML. LatchSettings stands between the store and the views: it
 * reads the stored values, limits them and signals when they change.
 */
#include "UI/Latch/PanelGlass.hpp"

#include <gtest/gtest.h>

#include <limits>

#include "Platform/Settings/UserDefaults.hpp"
#include "UI/Latch/LatchSettings.hpp"
#include "tests/UI/Latch/QmlScene.hpp"

using namespace brimlatch;
using namespace brimlatch::latch;
using Kind = PanelGlass::Kind;
using Ground = PanelGlass::Ground;

TEST(PanelGlassResolve, SettingAndReduceTransparency) {
    struct Row {
        const char* stored;
        bool reduceTransparency;
        QString kind;
    };
    // Only the exact word "glass" gives blur, and only while transparency is allowed. Another
    // spelling, an unknown word or an empty one falls back to the solid panel, whose kind is the
    // empty string.
    const Row rows[] = {
        {"glass", false, "blur"}, {"glass", true, ""},   {"Glass", false, ""},
        {"solid", false, ""},     {"liquid", false, ""}, {"", false, ""},
    };
    for (const Row& row : rows) {
        UserDefaults defaults;
        defaults.setString(PanelGlass::materialKey, row.stored);
        LatchSettings settings(defaults);
        settings.setReduceTransparency(row.reduceTransparency);
        EXPECT_EQ(settings.panelGlass(), row.kind) << row.stored << " " << row.reduceTransparency;
        const auto material = PanelGlass::parseMaterial(row.stored);
        // Liquid glass is never offered, so neither is the solidity control.
        EXPECT_FALSE(PanelGlass::isOffered(material, row.reduceTransparency,
                                           PanelGlass::resolve(material, row.reduceTransparency)));
    }
    // None of the rows above resolves to liquid glass, so the kind is passed in directly to reach
    // this case. Reduced transparency still rules the control out.
    EXPECT_TRUE(PanelGlass::isOffered(PanelGlass::MaterialStyle::Glass, false, Kind::Liquid));
    EXPECT_FALSE(PanelGlass::isOffered(PanelGlass::MaterialStyle::Glass, true, Kind::Liquid));
}

TEST(PanelGlassTint, ByGroundKindAndSolidity) {
    // NaN fails every ordered comparison, so a plain clamp can let it through; it has to be turned
    // into 0.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Row {
        Ground ground;
        Kind kind;
        double solidity;
        double tint;
    };
    // For liquid glass under a list the tint follows two straight pieces that meet at 0.5. The
    // lower one runs from 0 to 0.12, so 0.25 gives 0.06; the upper one runs on to 0.5, so 0.75
    // gives 0.12 + 0.38 / 2 = 0.31. Under blur, solidity makes no difference to the list.
    const Row rows[] = {
        {Ground::Page, Kind::Liquid, 0.5, 0.74},  {Ground::Page, Kind::Blur, 0.5, 0.76},
        {Ground::List, Kind::Blur, 0.5, 0.3},     {Ground::List, Kind::Blur, 1, 0.3},
        {Ground::List, Kind::Liquid, -3, 0},      {Ground::List, Kind::Liquid, 0, 0},
        {Ground::List, Kind::Liquid, 0.25, 0.06}, {Ground::List, Kind::Liquid, 0.5, 0.12},
        {Ground::List, Kind::Liquid, 0.75, 0.31}, {Ground::List, Kind::Liquid, 1, 0.5},
        {Ground::List, Kind::Liquid, 1.7, 0.5},   {Ground::List, Kind::Liquid, nan, 0},
    };
    for (const Row& row : rows) {
        EXPECT_NEAR(PanelGlass::tint(row.ground, row.kind, row.solidity), row.tint, 1e-12)
            << int(row.ground) << " " << int(row.kind) << " " << row.solidity;
    }
}

TEST(PanelGlassSolidity, ClampedWhereRead) {
    const std::pair<double, double> rows[] = {
        {1.7, 1}, {-3, 0}, {0.3, 0.3}, {std::numeric_limits<double>::quiet_NaN(), 0}};
    for (const auto& [stored, read] : rows) {
        UserDefaults defaults;
        defaults.setReal(PanelGlass::solidityKey, stored);
        EXPECT_DOUBLE_EQ(LatchSettings(defaults).glassSolidity(), read) << stored;
    }
    // A missing value is not the same as a bad one: it reads as 0.5, while a stored NaN reads as
    // 0.
    UserDefaults unset;
    EXPECT_DOUBLE_EQ(LatchSettings(unset).glassSolidity(), 0.5);
}

TEST(LatchSettings, ChangesNotifyLive) {
    UserDefaults defaults;
    LatchSettings settings(defaults);
    int scaleChanges = 0, glassChanges = 0;
    QObject::connect(&settings, &LatchSettings::textScaleChanged, [&] { ++scaleChanges; });
    QObject::connect(&settings, &LatchSettings::panelGlassChanged, [&] { ++glassChanges; });
    // Written to the store and not through the settings object, which has to notice the change by
    // itself.
    defaults.setString("notchTextScale", "larger");
    EXPECT_EQ(scaleChanges, 1);
    EXPECT_DOUBLE_EQ(settings.textScale(), 1.24);
    defaults.setString(PanelGlass::materialKey, "glass");
    // Still 1 in total, so the text scale change before it did not raise this signal.
    EXPECT_EQ(glassChanges, 1);
    EXPECT_EQ(settings.panelGlass(), "blur");
    // The flag changes the resolved kind, so it is announced by the same signal as the stored
    // material.
    settings.setReduceTransparency(true);
    EXPECT_EQ(glassChanges, 2);
    EXPECT_EQ(settings.panelGlass(), "");
}

TEST(PanelMaterialView, SolidOrGlassWithItsBand) {
    QmlScene scene(R"(
Item {
    width: 300; height: 200
    PanelMaterial { objectName: "solid"; width: 100; height: 100; fromBar: true }
    Item {
        Latch.panelGlass: "blur"
        PanelMaterial { objectName: "list"; width: 100; height: 100; fromBar: true; barHeight: 32 }
        PanelMaterial { objectName: "page"; x: 100; width: 100; height: 100; ground: PanelGlass.Page }
    }
}
)");
    ASSERT_TRUE(scene.root());
    auto visibleChild = [](QQuickItem* item, const char* name) {
        // findChild searches below the item and not the item itself, so the outer "solid" does not
        // match its own name. isVisible also takes hidden ancestors into account, and a missing
        // child counts as not visible.
        auto* found = item->findChild<QQuickItem*>(name);
        return found && found->isVisible();
    };
    QQuickItem* solid = scene.item("solid");
    EXPECT_TRUE(visibleChild(solid, "solid"));
    EXPECT_FALSE(visibleChild(solid, "glass"));
    QQuickItem* list = scene.item("list");
    EXPECT_TRUE(visibleChild(list, "glass"));
    EXPECT_TRUE(visibleChild(list, "barBand"));
    // The same 0.3 that tint() gives for a blurred list; the page further down gets its 0.76.
    EXPECT_NEAR(list->findChild<QQuickItem*>("tint")->opacity(), 0.3, 1e-9);
    // The band reaches 44 below the bar, 76 in all for a bar of 32.
    EXPECT_DOUBLE_EQ(list->findChild<QQuickItem*>("barBand")->height(), 32 + 44);
    QQuickItem* page = scene.item("page");
    EXPECT_NEAR(page->findChild<QQuickItem*>("tint")->opacity(), 0.76, 1e-9);
    EXPECT_FALSE(visibleChild(page, "barBand"));
}
