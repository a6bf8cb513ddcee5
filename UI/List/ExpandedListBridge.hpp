// The open list's model for its QML view: it owns the list's state over the
// cards' store and the panel's presence, takes what the view measures, and
// tells the view which layout shows, the deck's live and earlier tiles (each
// kept as one row per session, so that a session moving in the order takes
// its delegate along), the hidden sessions' deck and lines, the quiet
// states' words, the viewport and the out-of-sight pills.
#pragma once

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QPointer>
#include <QRectF>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "Core/Runtime/Signal.hpp"
#include "Core/Store/SessionsChange.hpp"
#include "UI/Card/SessionCardSource.hpp"
#include "UI/Latch/PanelPresence.hpp"
#include "UI/List/ListFooter.hpp"
#include "UI/List/ListOrder.hpp"
#include "UI/Models/KeyedListModel.hpp"
#include "UI/Models/SessionListModel.hpp"

namespace brimlatch {

class AnswerFeedback;
class ExpandedListModel;
class PropertyChanges;

/// Tiles of one deck section: the card's row (as `SessionListModel`) with
/// its deck kind, whether its ask is folded, whether it spans the deck,
/// whether its folder name is shared with another session, and its motion:
/// whether it is leaving (a session gone from the section keeps its tile, in
/// its last place, until the tile has faded out and calls `departed`) and
/// whether it entered a section already on screen (it then fades in).
class DeckTilesModel : public KeyedListModel {
    Q_OBJECT

  public:
    explicit DeckTilesModel(QObject* parent = nullptr);

    struct Tile {
        int deckKind = -1;
        bool folded = false;
        bool ambiguous = false;
    };
    /// Lists `sessions` in their order; rows of sessions `change` does not
    /// name keep their card words. With `moving` false (the list is not on
    /// screen) sessions leave and enter at once.
    void show(const std::vector<Session>& sessions, const std::vector<Tile>& tiles,
              const SessionStore& store, const SessionsChange* change, bool moving = false);
    /// The leaving tile of `id` has faded out: its row goes.
    Q_INVOKABLE void departed(const QString& id);

  private:
    void compose();

    SessionListModel cards_;
    // The listed sessions' rows, and the leaving ones with the place they
    // left from.
    std::vector<Row> listed_;
    std::vector<std::pair<int, Row>> leaving_;
    // Shown on screen once: tiles added from then on enter.
    bool seen_ = false;
};

class ExpandedListBridge : public QObject {
    Q_OBJECT
    QML_ELEMENT

    // Inputs from the sheet.
    Q_PROPERTY(
        brimlatch::card::SessionCardSource* source READ source WRITE setSource NOTIFY sourceChanged)
    Q_PROPERTY(brimlatch::latch::PanelPresence* presence READ presence WRITE setPresence NOTIFY
                   presenceChanged)
    Q_PROPERTY(bool expanded READ expanded WRITE setExpanded NOTIFY expandedChanged)
    Q_PROPERTY(bool shownOnScreen READ onScreen WRITE setOnScreen NOTIFY onScreenChanged)
    // The spotlight's session ids; empty for the whole list.
    Q_PROPERTY(QStringList spotlight READ spotlight WRITE setSpotlight NOTIFY spotlightChanged)
    // The sessions pinned on top of the whole list.
    Q_PROPERTY(QStringList pinned READ pinned WRITE setPinned NOTIFY spotlightChanged)
    Q_PROPERTY(QStringList configuredMachines READ configuredMachines WRITE setConfiguredMachines
                   NOTIFY configuredMachinesChanged)
    // Measured by the view.
    Q_PROPERTY(double ceiling READ ceiling WRITE setCeiling NOTIFY measuresChanged)
    Q_PROPERTY(
        double contentHeight READ contentHeight WRITE setContentHeight NOTIFY measuresChanged)
    Q_PROPERTY(double footerHeight READ footerHeight WRITE setFooterHeight NOTIFY measuresChanged)
    Q_PROPERTY(double scrollOffset READ scrollOffset WRITE setScrollOffset NOTIFY measuresChanged)

    // What the view shows.
    Q_PROPERTY(int layout READ layout NOTIFY layoutChanged)
    Q_PROPERTY(bool spotlit READ spotlit NOTIFY layoutChanged)
    Q_PROPERTY(QObject* live READ live CONSTANT)
    Q_PROPERTY(QObject* earlier READ earlier CONSTANT)
    Q_PROPERTY(QObject* hiddenLive READ hiddenLive CONSTANT)
    Q_PROPERTY(QObject* hiddenEarlier READ hiddenEarlier CONSTANT)
    Q_PROPERTY(QStringList rowIDs READ rowIDs NOTIFY layoutChanged)
    Q_PROPERTY(bool allHidden READ allHidden NOTIFY layoutChanged)
    Q_PROPERTY(QString allHiddenTitle READ allHiddenTitle NOTIFY layoutChanged)
    // title, detail, icon, linkTitle, linkShowsAllSessions.
    Q_PROPERTY(QVariantMap nothingUnread READ nothingUnread NOTIFY layoutChanged)
    Q_PROPERTY(bool revealsHidden READ revealsHidden NOTIFY hiddenChanged)
    Q_PROPERTY(int hiddenCount READ hiddenCount NOTIFY hiddenChanged)
    // Per fragment: text, colour.
    Q_PROPERTY(QVariantList hiddenFragments READ hiddenFragments NOTIFY hiddenChanged)
    Q_PROPERTY(QString hiddenAccessibility READ hiddenAccessibility NOTIFY hiddenChanged)
    // Per rule: id, title, count, button.
    Q_PROPERTY(QVariantList ruleLines READ ruleLines NOTIFY hiddenChanged)
    // "" without a last hide, else "Hid …" and the hide's id.
    Q_PROPERTY(QString undoText READ undoText NOTIFY hiddenChanged)
    Q_PROPERTY(QString undoID READ undoID NOTIFY hiddenChanged)
    Q_PROPERTY(bool hasFooterNotes READ hasFooterNotes NOTIFY noticesChanged)
    // The Codex trust notice, while the integration health asks for it.
    Q_PROPERTY(bool codexNotice READ codexNotice NOTIFY noticesChanged)
    Q_PROPERTY(QString codexNoticeText READ codexNoticeText CONSTANT)
    // The first broken remote machine's message; empty for none.
    Q_PROPERTY(QString remoteNotice READ remoteNotice NOTIFY noticesChanged)
    // The first-launch show: whether it runs, and the parts its stage hides
    // ("sheet", "usage", "pickers", "row:<session id>").
    Q_PROPERTY(bool showRunning READ showRunning NOTIFY showChanged)
    Q_PROPERTY(QStringList hiddenShowParts READ hiddenShowParts NOTIFY showChanged)
    Q_PROPERTY(double viewportHeight READ viewportHeight NOTIFY viewportChanged)
    Q_PROPERTY(bool laneShows READ laneShows NOTIFY viewportChanged)
    // Empty, or count, text, accessibility, lit (a colour or undefined), target.
    Q_PROPERTY(QVariantMap above READ above NOTIFY pillsChanged)
    Q_PROPERTY(QVariantMap below READ below NOTIFY pillsChanged)

  public:
    enum Layout { NoSessions, NothingUnread, List };
    Q_ENUM(Layout)

    explicit ExpandedListBridge(QObject* parent = nullptr);
    ~ExpandedListBridge() override;

    card::SessionCardSource* source() const { return source_; }
    void setSource(card::SessionCardSource* source);
    latch::PanelPresence* presence() const { return presence_; }
    void setPresence(latch::PanelPresence* presence);
    bool expanded() const { return expanded_; }
    void setExpanded(bool expanded);
    bool onScreen() const { return onScreen_; }
    void setOnScreen(bool onScreen);
    QStringList spotlight() const { return spotlight_; }
    void setSpotlight(const QStringList& ids);
    QStringList pinned() const { return pinned_; }
    void setPinned(const QStringList& ids);
    QStringList configuredMachines() const { return machines_; }
    void setConfiguredMachines(const QStringList& machines);
    double ceiling() const { return ceiling_; }
    void setCeiling(double value);
    double contentHeight() const { return contentHeight_; }
    void setContentHeight(double value);
    double footerHeight() const { return footerHeight_; }
    void setFooterHeight(double value);
    double scrollOffset() const { return scrollOffset_; }
    void setScrollOffset(double value);

    int layout() const { return layout_; }
    bool spotlit() const;
    QObject* live() const { return live_.get(); }
    QObject* earlier() const { return earlier_.get(); }
    QObject* hiddenLive() const { return hiddenLive_.get(); }
    QObject* hiddenEarlier() const { return hiddenEarlier_.get(); }
    QStringList rowIDs() const { return rowIDs_; }
    bool allHidden() const { return allHidden_; }
    QString allHiddenTitle() const { return allHiddenTitle_; }
    QVariantMap nothingUnread() const { return nothingUnread_; }
    bool revealsHidden() const;
    int hiddenCount() const;
    QVariantList hiddenFragments() const;
    QString hiddenAccessibility() const;
    QVariantList ruleLines() const { return ruleLines_; }
    QString undoText() const;
    QString undoID() const;
    bool hasFooterNotes() const;
    bool codexNotice() const;
    QString codexNoticeText() const;
    QString remoteNotice() const;
    bool showRunning() const;
    QStringList hiddenShowParts() const;
    double viewportHeight() const;
    bool laneShows() const;
    QVariantMap above() const { return above_; }
    QVariantMap below() const { return below_; }

    /// The list model underneath, for tests; absent without a store.
    ExpandedListModel* list() const { return list_.get(); }

    /// Where a card lies in the rows' coordinate space.
    Q_INVOKABLE void reportRowFrame(const QString& id, const QRectF& frame);
    /// The card's last reported frame; empty when it has none.
    Q_INVOKABLE QRectF rowFrame(const QString& id) const;
    /// The user unfolded this ask.
    Q_INVOKABLE void expandAsk(const QString& id);
    /// Shows or puts away the hidden sessions.
    Q_INVOKABLE void toggleHidden();
    /// A rule line's button: a preset is switched off, a user rule deleted.
    Q_INVOKABLE void unhide(const QString& ruleID);
    Q_INVOKABLE void undoHide();
    /// The Codex notice's dismissal: it stays away while the same entries
    /// need trust.
    Q_INVOKABLE void dismissCodexNotice();
    /// Opens the settings window on "integrations" or "machines".
    Q_INVOKABLE void openSettingsPage(const QString& page);
    /// Where a part the first-launch show stages is on screen; the id names
    /// a row's session.
    Q_INVOKABLE void reportShowPart(const QString& part, const QString& id, const QRectF& frame);
    /// Two columns only in a regular-width panel at a text scale up to 1.2.
    Q_INVOKABLE int deckColumns(bool regularWidth, double textScale) const;
    /// The companion grid's columns for the panel's content width.
    Q_INVOKABLE int gridColumns(double contentWidth) const;
    /// The height the list keeps free for an open companion grid of n choices.
    Q_INVOKABLE double companionReserve(int choices, double contentWidth) const;

  Q_SIGNALS:
    void sourceChanged();
    void presenceChanged();
    void expandedChanged();
    void onScreenChanged();
    void spotlightChanged();
    void configuredMachinesChanged();
    void measuresChanged();
    void layoutChanged();
    void hiddenChanged();
    void viewportChanged();
    void pillsChanged();
    void noticesChanged();
    void showChanged();

  private:
    SessionStore* store() const;
    void rebuild();
    ListContent content() const;
    void read();
    void servicesChanged();
    std::vector<BrokenMachine> brokenMachines() const;

    QPointer<card::SessionCardSource> source_;
    QPointer<latch::PanelPresence> presence_;
    bool expanded_ = false;
    bool onScreen_ = true;
    QStringList spotlight_;
    QStringList pinned_;
    QStringList machines_;
    double ceiling_ = 0;
    double contentHeight_ = 0;
    double footerHeight_ = 0;
    double scrollOffset_ = 0;

    // The source's receipts, or none of our own while the app gives none.
    std::shared_ptr<AnswerFeedback> feedback_;
    std::unique_ptr<ExpandedListModel> list_;
    std::unique_ptr<DeckTilesModel> live_;
    std::unique_ptr<DeckTilesModel> earlier_;
    std::unique_ptr<DeckTilesModel> hiddenLive_;
    std::unique_ptr<DeckTilesModel> hiddenEarlier_;
    int layout_ = NoSessions;
    QStringList rowIDs_;
    bool allHidden_ = false;
    QString allHiddenTitle_;
    QVariantMap nothingUnread_;
    QVariantList ruleLines_;
    QVariantMap above_;
    QVariantMap below_;
    // The sessions the store named since the view last read them.
    SessionsChange pending_;
    Connection storeChanged_;
    Connection listChanged_;
    Connection servicesChanged_;
    Connection healthChanged_;
    QMetaObject::Connection sourceReplaced_;
    // Last: it reads the properties above when made.
    std::unique_ptr<PropertyChanges> changes_;
};

}  // namespace brimlatch
