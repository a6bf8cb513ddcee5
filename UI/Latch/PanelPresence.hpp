// The small object one panel carries down its view tree (through the
// environment's `presence`): whether the panel is expanded and actually on
// screen, where its cards and their parts were laid out, and which tiles the
// session list holds in place.
#pragma once

#include <QtQml/qqmlregistration.h>
#include <QHash>
#include <QObject>
#include <QRectF>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

#include <optional>

namespace brimlatch::latch {

class PanelPresence : public QObject {
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(bool isExpanded READ isExpanded WRITE setExpanded NOTIFY isExpandedChanged FINAL)
    Q_PROPERTY(bool isOnScreen READ isOnScreen WRITE setOnScreen NOTIFY isOnScreenChanged FINAL)
    // Expanded and on screen: what views that react to being shown follow.
    Q_PROPERTY(bool shown READ shown NOTIFY shownChanged FINAL)
    // null while no hold is in force, else the held session identifiers.
    Q_PROPERTY(QVariant heldTiles READ heldTilesValue NOTIFY heldTilesChanged FINAL)

  public:
    enum class MorphPart { Title, Mark, State };
    Q_ENUM(MorphPart)

    /// The coordinate space every recorded frame is measured in.
    static constexpr const char* sheetSpace = "NotchSheet";

    using QObject::QObject;

    bool isExpanded() const { return expanded_; }
    void setExpanded(bool expanded);
    bool isOnScreen() const { return onScreen_; }
    void setOnScreen(bool onScreen);
    bool shown() const { return expanded_ && onScreen_; }

    const std::optional<QSet<QString>>& heldTiles() const { return held_; }
    /// Begins (a set) or ends (nothing) a hold; an equal value notifies nobody.
    void setHeldTiles(std::optional<QSet<QString>> held);
    /// In-place changes during a hold; these always notify.
    Q_INVOKABLE void holdTile(const QString& id);
    Q_INVOKABLE void releaseTile(const QString& id);
    Q_INVOKABLE bool isHeld(const QString& id) const { return held_ && held_->contains(id); }

    // Unobserved storage: writing a frame wakes no view.
    QHash<QString, QRectF> cardFrames;
    QHash<QString, QHash<MorphPart, QRectF>> cardParts;
    QHash<MorphPart, QRectF> pageParts;
    Q_INVOKABLE void reportCardFrame(const QString& id, const QRectF& frame) {
        cardFrames.insert(id, frame);
    }
    /// For views that look the frames up as they build the morph: the
    /// card's frame, or undefined when none was recorded.
    Q_INVOKABLE QVariant cardFrame(const QString& id) const;
    /// The card's part frames by part name ("title", "mark", "state").
    Q_INVOKABLE QVariantMap cardPartFrames(const QString& id) const;
    /// The page header's part frames by part name.
    Q_INVOKABLE QVariantMap pagePartFrames() const;

    /// Whether a panel counts as shown for a view that may sit outside any
    /// panel (no presence: always shown).
    static bool shownFor(const PanelPresence* presence) { return !presence || presence->shown(); }

  Q_SIGNALS:
    void isExpandedChanged();
    void isOnScreenChanged();
    void shownChanged();
    void heldTilesChanged();

  private:
    QVariant heldTilesValue() const;

    bool expanded_ = false;
    bool onScreen_ = true;
    std::optional<QSet<QString>> held_;
};

}  // namespace brimlatch::latch
