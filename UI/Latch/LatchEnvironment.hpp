// Values that a panel sets on a subtree of its item tree and every item below
// reads: the lit tile, the text scale, the glass, the panel metrics, the
// panel's presence object. A value set on an item reaches all its
// descendants, a nested item may set its own, and readers follow live
// changes and reparenting. In QML it is the attached type `Latch`:
//     Rectangle { color: Palette.green; Latch.litTile: Palette.green
//                 Text { color: Latch.text1 } }
#pragma once

#include <QtQml/qqmlregistration.h>
#include <QColor>
#include <QObject>
#include <QPointer>
#include <QVariant>

#include <array>
#include <optional>

#include "UI/Latch/Ink.hpp"
#include "UI/Latch/LitTile.hpp"
#include "UI/Latch/PanelPresence.hpp"
#include "UI/Latch/PanelWidthClass.hpp"

class QQuickItem;

namespace brimlatch::latch {

class LatchEnvironment : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(Latch)
    QML_UNCREATABLE("Latch is only available as an attached property")
    QML_ATTACHED(brimlatch::latch::LatchEnvironment)

    // Set: a signal colour lights the subtree, null ends an inherited lit tile,
    // undefined (reset) inherits. Read: the fill in force, or null.
    Q_PROPERTY(
        QVariant litTile READ litTile WRITE setLitTile RESET resetLitTile NOTIFY litTileChanged)
    Q_PROPERTY(bool isLit READ isLit NOTIFY litTileChanged)
    Q_PROPERTY(QColor litFill READ litFill NOTIFY litTileChanged)
    Q_PROPERTY(QColor litInk READ litInk NOTIFY litTileChanged)
    Q_PROPERTY(QColor text1 READ text1 NOTIFY litTileChanged)
    Q_PROPERTY(QColor text2 READ text2 NOTIFY litTileChanged)
    Q_PROPERTY(QColor text3 READ text3 NOTIFY litTileChanged)
    Q_PROPERTY(QColor text4 READ text4 NOTIFY litTileChanged)
    Q_PROPERTY(QColor line READ line NOTIFY litTileChanged)
    Q_PROPERTY(QColor lineStrong READ lineStrong NOTIFY litTileChanged)
    Q_PROPERTY(QColor raised READ raised NOTIFY litTileChanged)
    Q_PROPERTY(QColor raised2 READ raised2 NOTIFY litTileChanged)
    Q_PROPERTY(QColor sunken READ sunken NOTIFY litTileChanged)
    // A signal-coloured mark drawn by this item: `signalColour` is its colour
    // (this item's alone, not passed to the items below), `signalInk` what to
    // draw it in: that colour on the dark panel, the tile's ink inside a lit
    // tile, following the tile as it lights and goes out.
    Q_PROPERTY(QColor signalColour READ signalColour WRITE setSignalColour NOTIFY signalInkChanged)
    Q_PROPERTY(QColor signalInk READ signalInk NOTIFY signalInkChanged)

    Q_PROPERTY(double textScale READ textScale WRITE setTextScale RESET resetTextScale NOTIFY
                   textScaleChanged)
    // "" (solid), "blur" or "liquid": the resolved glass of the panel.
    Q_PROPERTY(QString panelGlass READ panelGlass WRITE setPanelGlass RESET resetPanelGlass NOTIFY
                   panelGlassChanged)
    Q_PROPERTY(double glassSolidity READ glassSolidity WRITE setGlassSolidity RESET
                   resetGlassSolidity NOTIFY glassSolidityChanged)
    Q_PROPERTY(double panelContentWidth READ panelContentWidth WRITE setPanelContentWidth RESET
                   resetPanelContentWidth NOTIFY panelContentWidthChanged)
    Q_PROPERTY(brimlatch::latch::PanelWidthClass::Kind panelWidthClass READ panelWidthClass NOTIFY
                   panelContentWidthChanged)
    Q_PROPERTY(double panelListCeiling READ panelListCeiling WRITE setPanelListCeiling RESET
                   resetPanelListCeiling NOTIFY panelListCeilingChanged)
    Q_PROPERTY(brimlatch::latch::PanelPresence* presence READ presence WRITE setPresence RESET
                   resetPresence NOTIFY presenceChanged)
    Q_PROPERTY(bool reduceMotion READ reduceMotion WRITE setReduceMotion RESET resetReduceMotion
                   NOTIFY reduceMotionChanged)
    // The card-to-page morph: the card whose parts are in flight ("" for
    // none), whether the page header's parts are in flight, and whether the
    // page's secondary header elements may show.
    Q_PROPERTY(QString travellingCard READ travellingCard WRITE setTravellingCard RESET
                   resetTravellingCard NOTIFY travellingCardChanged)
    Q_PROPERTY(bool headerTravelling READ headerTravelling WRITE setHeaderTravelling RESET
                   resetHeaderTravelling NOTIFY headerTravellingChanged)
    Q_PROPERTY(bool pageRevealed READ pageRevealed WRITE setPageRevealed RESET resetPageRevealed
                   NOTIFY pageRevealedChanged)

  public:
    explicit LatchEnvironment(QObject* item);
    static LatchEnvironment* qmlAttachedProperties(QObject* object);
    /// The environment of `item` (made on first use).
    static LatchEnvironment* of(QQuickItem* item);

    std::optional<LitTile> lit() const;
    QVariant litTile() const;
    void setLitTile(const QVariant& signal);
    void resetLitTile() { unset(LitKey); }
    bool isLit() const { return lit().has_value(); }
    QColor litFill() const;
    QColor litInk() const;
    QColor ink(Ink::Role role) const { return Ink::resolve(role, lit()); }
    QColor text1() const { return ink(Ink::Role::Text1); }
    QColor text2() const { return ink(Ink::Role::Text2); }
    QColor text3() const { return ink(Ink::Role::Text3); }
    QColor text4() const { return ink(Ink::Role::Text4); }
    QColor line() const { return ink(Ink::Role::Line); }
    QColor lineStrong() const { return ink(Ink::Role::LineStrong); }
    QColor raised() const { return ink(Ink::Role::Raised); }
    QColor raised2() const { return ink(Ink::Role::Raised2); }
    QColor sunken() const { return ink(Ink::Role::Sunken); }
    QColor signalColour() const { return signalColour_; }
    void setSignalColour(const QColor& colour);
    QColor signalInk() const { return Ink::signalInk(signalColour_, lit()); }

    double textScale() const { return effective_[ScaleKey].toDouble(); }
    void setTextScale(double scale) { set(ScaleKey, scale); }
    void resetTextScale() { unset(ScaleKey); }
    QString panelGlass() const { return effective_[GlassKey].toString(); }
    void setPanelGlass(const QString& kind) { set(GlassKey, kind); }
    void resetPanelGlass() { unset(GlassKey); }
    double glassSolidity() const { return effective_[SolidityKey].toDouble(); }
    void setGlassSolidity(double solidity) { set(SolidityKey, solidity); }
    void resetGlassSolidity() { unset(SolidityKey); }
    double panelContentWidth() const { return effective_[WidthKey].toDouble(); }
    void setPanelContentWidth(double width) { set(WidthKey, width); }
    void resetPanelContentWidth() { unset(WidthKey); }
    PanelWidthClass::Kind panelWidthClass() const {
        return PanelWidthClass::classify(panelContentWidth());
    }
    double panelListCeiling() const { return effective_[CeilingKey].toDouble(); }
    void setPanelListCeiling(double ceiling) { set(CeilingKey, ceiling); }
    void resetPanelListCeiling() { unset(CeilingKey); }
    PanelPresence* presence() const {
        return qobject_cast<PanelPresence*>(effective_[PresenceKey].value<QObject*>());
    }
    void setPresence(PanelPresence* presence) {
        set(PresenceKey, QVariant::fromValue(static_cast<QObject*>(presence)));
    }
    void resetPresence() { unset(PresenceKey); }
    bool reduceMotion() const { return effective_[MotionKey].toBool(); }
    void setReduceMotion(bool reduce) { set(MotionKey, reduce); }
    void resetReduceMotion() { unset(MotionKey); }
    QString travellingCard() const { return effective_[TravellingCardKey].toString(); }
    void setTravellingCard(const QString& id) { set(TravellingCardKey, id); }
    void resetTravellingCard() { unset(TravellingCardKey); }
    bool headerTravelling() const { return effective_[HeaderTravellingKey].toBool(); }
    void setHeaderTravelling(bool travelling) { set(HeaderTravellingKey, travelling); }
    void resetHeaderTravelling() { unset(HeaderTravellingKey); }
    bool pageRevealed() const { return effective_[PageRevealedKey].toBool(); }
    void setPageRevealed(bool revealed) { set(PageRevealedKey, revealed); }
    void resetPageRevealed() { unset(PageRevealedKey); }

  Q_SIGNALS:
    void litTileChanged();
    void signalInkChanged();
    void textScaleChanged();
    void panelGlassChanged();
    void glassSolidityChanged();
    void panelContentWidthChanged();
    void panelListCeilingChanged();
    void presenceChanged();
    void reduceMotionChanged();
    void travellingCardChanged();
    void headerTravellingChanged();
    void pageRevealedChanged();

  private:
    enum Key {
        LitKey,
        ScaleKey,
        GlassKey,
        SolidityKey,
        WidthKey,
        CeilingKey,
        PresenceKey,
        MotionKey,
        TravellingCardKey,
        HeaderTravellingKey,
        PageRevealedKey,
        KeyCount
    };

    static QVariant defaultValue(Key key);
    void set(Key key, const QVariant& value);
    void unset(Key key);
    void attachToParent();
    LatchEnvironment* parentEnvironment() const;
    /// Takes the inherited values again; passes on whatever changed.
    void refresh();
    void notify(Key key);
    static void refreshBelow(QQuickItem* item);

    QPointer<QQuickItem> item_;
    std::array<std::optional<QVariant>, KeyCount> local_;
    std::array<QVariant, KeyCount> effective_;
    QColor signalColour_ = Qt::white;
};

}  // namespace brimlatch::latch
