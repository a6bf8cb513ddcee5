// The notch view model as the panel's QML sees it: its observed values as Qt
// properties that notify only when the value really changes, and the views'
// calls as invokable methods. Holds no state of its own besides the values
// last told; the model stays the one place of every rule.
#pragma once

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QString>
#include <QStringList>

#include "Core/Runtime/Signal.hpp"
#include "UI/Companions/CharacterDirectorModel.hpp"
#include "Windows/ViewModel/NotchViewModel.hpp"

namespace brimlatch {

// Reads and calls pass straight to the model, and news of a change comes back through told() and
// the signals. The bridge keeps a reference to the model, so the model has to outlive it.
// Properties marked CONSTANT have no notify signal, so a QML binding does not learn of a later
// change to them.
class NotchViewModelBridge : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Each screen's panel makes its own view model")

    Q_PROPERTY(Presentation presentation READ presentation NOTIFY presentationChanged FINAL)
    Q_PROPERTY(double collapsedWidth READ collapsedWidth NOTIFY collapsedWidthChanged FINAL)
    Q_PROPERTY(bool isHovering READ isHovering NOTIFY isHoveringChanged FINAL)
    Q_PROPERTY(bool isClickOpen READ isClickOpen NOTIFY isClickOpenChanged FINAL)
    Q_PROPERTY(bool holdOpen READ holdOpen NOTIFY holdOpenChanged FINAL)
    Q_PROPERTY(bool isPointerOnBar READ isPointerOnBar NOTIFY isPointerOnBarChanged FINAL)
    Q_PROPERTY(double expandedHeight READ expandedHeight NOTIFY expandedHeightChanged FINAL)
    Q_PROPERTY(double sheetHeight READ sheetHeight NOTIFY sheetHeightChanged FINAL)
    // The latest sheet-height change's spring; a response of 0 means a jump.
    Q_PROPERTY(double sheetResponse READ sheetResponse NOTIFY sheetHeightChanged FINAL)
    Q_PROPERTY(double sheetDamping READ sheetDamping NOTIFY sheetHeightChanged FINAL)
    Q_PROPERTY(bool isSpotlight READ isSpotlight NOTIFY sheetContentChanged FINAL)
    // The spotlight's sessions, or the list's pinned ones.
    Q_PROPERTY(QStringList sheetIDs READ sheetIDs NOTIFY sheetContentChanged FINAL)
    Q_PROPERTY(
        bool canUndoMarkAllRead READ canUndoMarkAllRead NOTIFY canUndoMarkAllReadChanged FINAL)
    Q_PROPERTY(bool showsAnnouncement READ showsAnnouncement NOTIFY showsAnnouncementChanged FINAL)
    Q_PROPERTY(bool hidesBarMarks READ hidesBarMarks NOTIFY hidesBarMarksChanged FINAL)
    Q_PROPERTY(bool isAnnouncementPaused READ isAnnouncementPaused NOTIFY
                   isAnnouncementPausedChanged FINAL)
    Q_PROPERTY(
        bool announcementHasNext READ announcementHasNext NOTIFY announcementHasNextChanged FINAL)
    Q_PROPERTY(bool announcementHasUrgent READ announcementHasUrgent NOTIFY
                   announcementHasUrgentChanged FINAL)
    Q_PROPERTY(bool isEdge READ isEdge CONSTANT FINAL)
    // The collapsed bar's height on this screen.
    Q_PROPERTY(double barHeight READ barHeight CONSTANT FINAL)
    Q_PROPERTY(StripState stripState READ stripState NOTIFY stripStateChanged FINAL)
    // The strip's live position: the drag's while dragging.
    Q_PROPERTY(double stripPosition READ stripPosition NOTIFY stripPositionChanged FINAL)
    Q_PROPERTY(bool pointerInside READ pointerInside NOTIFY pointerInsideChanged FINAL)
    // The companion's director, following this panel's sessions.
    Q_PROPERTY(
        brimlatch::CharacterDirectorModel* companionDirector READ companionDirector CONSTANT FINAL)

  public:
    // The enumerators start with capitals because QML requires it, which is why the model's own
    // lower-case values are translated in presentation().
    enum class Presentation { Collapsed, Peeking, Expanded };
    Q_ENUM(Presentation)
    enum class StripState { Idle, Dwelling, Pressed, Dragging, Open };
    // Registers the names with Qt's meta-object system, so QML can compare stripState with a name
    // instead of a number.
    Q_ENUM(StripState)

    explicit NotchViewModelBridge(NotchViewModel& model, QObject* parent = nullptr);

    // Gives C++ callers the model itself, changeable even through a const bridge, because the
    // member is a reference.
    NotchViewModel& model() const { return model_; }
    // The bridge is the director's QObject parent and deletes it, so callers must not.
    CharacterDirectorModel* companionDirector() const { return companionDirector_; }

    Presentation presentation() const;
    double collapsedWidth() const { return model_.collapsedWidth(); }
    bool isHovering() const { return model_.isHovering(); }
    bool isClickOpen() const { return model_.isClickOpen(); }
    bool holdOpen() const { return model_.holdOpen(); }
    bool isPointerOnBar() const { return model_.isPointerOnBar(); }
    double expandedHeight() const { return model_.expandedHeight(); }
    double sheetHeight() const { return model_.sheetHeight(); }
    // Shares sheetHeightChanged with sheetHeight and sheetDamping, so bindings on the spring are
    // read again whenever a new height is told.
    double sheetResponse() const;
    double sheetDamping() const;
    bool isSpotlight() const;
    // Builds a fresh list on each call, in the order the model holds the ids. A change of content
    // is announced by sheetContentChanged, together with isSpotlight.
    QStringList sheetIDs() const;
    // Only the presence of the marked-read value is exposed, not what it holds.
    bool canUndoMarkAllRead() const { return model_.markedRead().has_value(); }
    bool showsAnnouncement() const { return model_.showsAnnouncement(); }
    bool hidesBarMarks() const { return model_.hidesBarMarks(); }
    bool isAnnouncementPaused() const { return model_.isAnnouncementPaused(); }
    bool announcementHasNext() const { return model_.announcementHasNext(); }
    bool announcementHasUrgent() const { return model_.announcementHasUrgent(); }
    bool isEdge() const { return model_.isEdge(); }
    // Read from the geometry on each call, but the property is CONSTANT, so the height has to stay
    // the same for the bridge's life.
    double barHeight() const { return model_.geometry().barHeight; }
    StripState stripState() const;
    // Runs from 0 at the top of the band to 1 at the bottom.
    double stripPosition() const;
    bool pointerInside() const { return model_.pointerInside(); }

    // The invokable methods return nothing. A view sees the effect of a call through the change
    // signals.
    Q_INVOKABLE void handleCollapsedClick() { model_.handleCollapsedClick(); }
    Q_INVOKABLE void reportSheetHeight(double height) { model_.reportSheetHeight(height); }
    Q_INVOKABLE void reportContentHeight(double height) { model_.reportContentHeight(height); }
    Q_INVOKABLE void showAllSessions() { model_.showAllSessions(); }
    Q_INVOKABLE void syncFrame() { model_.syncFrame(); }
    /// "unread" chooses the unread filter; anything else every session.
    Q_INVOKABLE void chooseFilter(const QString& filter);
    Q_INVOKABLE void markAllRead() { model_.markAllRead(); }
    Q_INVOKABLE void undoMarkAllRead() { model_.undoMarkAllRead(); }
    Q_INVOKABLE void openAnnouncement() { model_.openAnnouncement(); }
    // Expects a y in window coordinates, growing downwards, not one local to the pressed item.
    // Nothing is dragged yet: the press becomes a drag once moveStrip reports enough distance.
    Q_INVOKABLE void pressStrip(double windowY) { model_.pressStrip(windowY); }
    // Must use the same coordinates as pressStrip, because the distance from the press decides
    // when a drag starts.
    Q_INVOKABLE void moveStrip(double windowY) { model_.moveStrip(windowY); }
    // Ends a press as a click that opens the panel, or a drag by storing its position. In the
    // other strip states it does nothing.
    Q_INVOKABLE void endStripGesture() { model_.endStripGesture(); }

  Q_SIGNALS:
    // Like the signals below, it carries no value, so a receiver reads the property again.
    void presentationChanged();
    void collapsedWidthChanged();
    void isHoveringChanged();
    void isClickOpenChanged();
    void holdOpenChanged();
    void isPointerOnBarChanged();
    void expandedHeightChanged();
    // Notifies three properties: the height and the two spring values.
    void sheetHeightChanged();
    void sheetContentChanged();
    void canUndoMarkAllReadChanged();
    void showsAnnouncementChanged();
    void hidesBarMarksChanged();
    void isAnnouncementPausedChanged();
    void announcementHasNextChanged();
    void announcementHasUrgentChanged();
    // Sent after a comparison with the value last told, as is stripPositionChanged, so one model
    // change may send both, one or neither.
    void stripStateChanged();
    void stripPositionChanged();
    void pointerInsideChanged();

  private:
    // Receives each model change from the subscription and sends the matching signal, if there is
    // one.
    void told(NotchViewModel::Property property);
    /// Whether nothing hides the bar's companion.
    bool companionIsSeen() const;

    // Not owned.
    NotchViewModel& model_;
    // Owned through the QObject parent, so no destructor has to delete it.
    CharacterDirectorModel* companionDirector_;
    // Values several model changes feed; told only when they differ.
    StripState toldStripState_;
    // Compared exactly, without a tolerance, so the smallest movement of a drag is told.
    double toldStripPosition_;
    // Holds the subscription that calls told(). As the last member it is destroyed first, before
    // the values told() works on.
    Connection connection_;
};

}  // namespace brimlatch
