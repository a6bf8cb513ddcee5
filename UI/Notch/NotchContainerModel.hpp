// The notch column's view of the screen's view model, the session store and
// the attention coordinator, for the container's QML: the bar's marks and
// wings, its menu, its swell target, and what the sheet shows. Every rule
// lives in the C++ it calls; this only reads and forwards, and tells QML of
// each property that really changed and of the rows of its lists one by one,
// so that the views keep every delegate a change leaves alone. It also
// carries the panel's lifecycle.
#pragma once

#include <QtQml/qqmlregistration.h>
#include <QAbstractItemModel>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QTimer>
#include <QVariantList>
#include <QVariantMap>

#include <memory>
#include <vector>

#include "Core/Runtime/Signal.hpp"
#include "Core/Store/SessionsChange.hpp"
#include "UI/Card/SessionCardSource.hpp"
#include "UI/Models/KeyedListModel.hpp"
#include "UI/Models/SessionListModel.hpp"
#include "Windows/ViewModel/NotchViewModelBridge.hpp"

namespace brimlatch {

class NotchViewModel;
class PanelLifecycle;
class PropertyChanges;
struct SpotlightContent;

class NotchContainerModel : public QObject {
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(brimlatch::NotchViewModelBridge* viewModel READ viewModel WRITE setViewModel NOTIFY
                   viewModelChanged FINAL)
    Q_PROPERTY(double barHeight READ barHeight NOTIFY viewModelChanged FINAL)
    Q_PROPERTY(double gapWidth READ gapWidth NOTIFY viewModelChanged FINAL)
    Q_PROPERTY(double openWidth READ openWidth NOTIFY viewModelChanged FINAL)
    Q_PROPERTY(double listCeiling READ listCeiling NOTIFY viewModelChanged FINAL)
    Q_PROPERTY(double markSize READ markSize NOTIFY viewModelChanged FINAL)
    // One row per agent group: brand, waitingCount, waitingKind
    // (-1 for none), badgeWidth, size.
    Q_PROPERTY(QObject* marks READ marks CONSTANT FINAL)
    // The bar menu's rows as `takeMenuItems` last took them: name, text,
    // enabled, checked, divider.
    Q_PROPERTY(QObject* menuRows READ menuRows CONSTANT FINAL)
    Q_PROPERTY(bool showsWorkingRing READ showsWorkingRing NOTIFY showsWorkingRingChanged FINAL)
    Q_PROPERTY(bool showsCompanion READ showsCompanion NOTIFY showsCompanionChanged FINAL)
    Q_PROPERTY(bool introIsRunning READ introIsRunning NOTIFY introIsRunningChanged FINAL)
    // The whole column is hidden and lets clicks through ("hidesWhenIdle").
    Q_PROPERTY(bool isConcealed READ isConcealed NOTIFY isConcealedChanged FINAL)
    // The collapsed bar clears its marks while an announcement takes it.
    Q_PROPERTY(bool hidesMarks READ hidesMarks NOTIFY hidesMarksChanged FINAL)
    Q_PROPERTY(bool isSnoozed READ isSnoozed NOTIFY isSnoozedChanged FINAL)
    Q_PROPERTY(int displayCount READ displayCount NOTIFY displayCountChanged FINAL)
    Q_PROPERTY(bool showsConversation READ showsConversation NOTIFY showsConversationChanged FINAL)
    Q_PROPERTY(
        bool showsSessionFilter READ showsSessionFilter NOTIFY showsSessionFilterChanged FINAL)
    Q_PROPERTY(
        QString conversationTitle READ conversationTitle NOTIFY conversationTitleChanged FINAL)
    // The filter bar: its counts (under the machine filter), the stored
    // filters, the machine menu and what mark all read can do or did.
    Q_PROPERTY(int filterAllCount READ filterAllCount NOTIFY filterBarChanged FINAL)
    Q_PROPERTY(int filterUnreadCount READ filterUnreadCount NOTIFY filterBarChanged FINAL)
    Q_PROPERTY(QVariant filterUnreadLit READ filterUnreadLit NOTIFY filterBarChanged FINAL)
    Q_PROPERTY(bool filterShowsUnread READ filterShowsUnread NOTIFY filterBarChanged FINAL)
    Q_PROPERTY(bool filterHasMenu READ filterHasMenu NOTIFY filterBarChanged FINAL)
    Q_PROPERTY(QString machineSelection READ machineSelection NOTIFY filterBarChanged FINAL)
    Q_PROPERTY(bool machineOpen READ machineOpen NOTIFY filterBarChanged FINAL)
    Q_PROPERTY(bool canMarkAllRead READ canMarkAllRead NOTIFY filterBarChanged FINAL)
    Q_PROPERTY(int markedCount READ markedCount NOTIFY filterBarChanged FINAL)
    // The store's open conversation ("" for none) and every session it
    // holds, for the sheet's page transition.
    Q_PROPERTY(
        QString openConversationID READ openConversationID NOTIFY openConversationIDChanged FINAL)
    Q_PROPERTY(QStringList sessionIDs READ sessionIDs NOTIFY sessionIDsChanged FINAL)
    // PanelSheetChoice::Content as its index.
    Q_PROPERTY(int sheetContent READ sheetContent NOTIFY sheetContentChanged FINAL)
    Q_PROPERTY(QString peekTitle READ peekTitle NOTIFY peekTitleChanged FINAL)
    // The peek of the session that calls for the user (PeekContent's members).
    Q_PROPERTY(QVariantMap peek READ peek NOTIFY peekChanged FINAL)
    Q_PROPERTY(bool showsSpotlight READ showsSpotlight NOTIFY showsSpotlightChanged FINAL)
    // The spotlight's cards: sessionID, title, brand, rowState, stateLabel,
    // stateWords.
    Q_PROPERTY(QObject* spotlightCards READ spotlightCards CONSTANT FINAL)
    Q_PROPERTY(QString showAllLabel READ showAllLabel NOTIFY showAllLabelChanged FINAL)
    // What the sheet asks of the list: the spotlight's ids (empty for the
    // whole list) or the ids pinned on top; and the configured machines.
    Q_PROPERTY(QStringList spotlightIDs READ spotlightIDs NOTIFY listContentChanged FINAL)
    Q_PROPERTY(QStringList pinnedIDs READ pinnedIDs NOTIFY listContentChanged FINAL)
    Q_PROPERTY(
        QStringList configuredMachines READ configuredMachines NOTIFY listContentChanged FINAL)
    // Per counter above 0: count, word, colour.
    Q_PROPERTY(QObject* tally READ tally CONSTANT FINAL)
    // The list's rows: as the spotlight's cards.
    Q_PROPERTY(QObject* rows READ rows CONSTANT FINAL)
    // How many rows the list holds, told as they are inserted and removed.
    Q_PROPERTY(int rowCount READ rowCount NOTIFY rowCountChanged FINAL)
    // What the cards of the sheet read: the store and the receipts.
    Q_PROPERTY(brimlatch::card::SessionCardSource* cardSource READ cardSource CONSTANT FINAL)
    // Why the latest jump of a session did not land, by session id, while
    // its card says so.
    Q_PROPERTY(QVariantMap jumpFailures READ jumpFailures NOTIFY jumpFailuresChanged FINAL)
    // The ask for access to other applications' tabs: the session whose card
    // shows it ("" for none) and its stage (an AskStage).
    Q_PROPERTY(QString askSessionID READ askSessionID NOTIFY askChanged FINAL)
    Q_PROPERTY(int askStage READ askStage NOTIFY askChanged FINAL)
    Q_PROPERTY(QStringList askLines READ askLines NOTIFY askChanged FINAL)

  public:
    enum Sheet { Nothing, UsageNotice, AttentionPeek, ShowList, OnboardingCard, Main };
    Q_ENUM(Sheet)

    explicit NotchContainerModel(QObject* parent = nullptr);
    ~NotchContainerModel() override;

    NotchViewModelBridge* viewModel() const { return viewModel_; }
    void setViewModel(NotchViewModelBridge* viewModel);

    double barHeight() const;
    double gapWidth() const;
    double openWidth() const;
    double listCeiling() const;
    double markSize() const;
    QAbstractItemModel* marks() const;
    bool showsWorkingRing() const { return state_.showsWorkingRing; }
    bool showsCompanion() const { return state_.showsCompanion; }
    bool introIsRunning() const { return state_.introIsRunning; }
    bool isConcealed() const { return state_.isConcealed; }
    bool hidesMarks() const { return state_.hidesMarks; }
    bool isSnoozed() const { return state_.isSnoozed; }
    int displayCount() const { return state_.displayCount; }
    bool showsConversation() const { return state_.showsConversation; }
    bool showsSessionFilter() const { return state_.showsSessionFilter; }
    QString conversationTitle() const { return state_.conversationTitle; }
    int filterAllCount() const { return state_.filterAllCount; }
    int filterUnreadCount() const { return state_.filterUnreadCount; }
    QVariant filterUnreadLit() const { return state_.filterUnreadLit; }
    bool filterShowsUnread() const { return state_.filterShowsUnread; }
    bool filterHasMenu() const { return state_.filterHasMenu; }
    QString machineSelection() const { return state_.machineSelection; }
    bool machineOpen() const { return state_.machineOpen; }
    bool canMarkAllRead() const { return state_.canMarkAllRead; }
    int markedCount() const { return state_.markedCount; }

    /// The filter bar's actions, through the screen's view model: "all" or
    /// "unread"; mark all read (letting the marked cards go from the
    /// panel's held tiles) and its undo; opening or closing the machine menu.
    Q_INVOKABLE void chooseFilter(const QString& filter);
    Q_INVOKABLE void markAllRead(QObject* presence);
    Q_INVOKABLE void undoMarkAllRead();
    Q_INVOKABLE void toggleMachineMenu();
    /// Sets the machine filter from its stored form ("" for all machines).
    Q_INVOKABLE void chooseMachine(const QString& stored);
    QStringList spotlightIDs() const { return state_.spotlightIDs; }
    QStringList pinnedIDs() const { return state_.pinnedIDs; }
    QStringList configuredMachines() const { return state_.configuredMachines; }
    QString openConversationID() const { return state_.openConversationID; }
    QStringList sessionIDs() const { return state_.sessionIDs; }
    int sheetContent() const { return state_.sheetContent; }
    QString peekTitle() const { return state_.peekTitle; }
    QVariantMap peek() const { return state_.peek; }
    bool showsSpotlight() const { return state_.showsSpotlight; }
    QAbstractItemModel* spotlightCards() const;
    QString showAllLabel() const { return state_.showAllLabel; }
    QAbstractItemModel* tally() const;
    QAbstractItemModel* rows() const;
    int rowCount() const { return rows_->count(); }
    card::SessionCardSource* cardSource() const { return cardSource_.get(); }

    /// The bar menu's entries as they read now, each a map of "name",
    /// "text", "enabled", "checked" and "divider": snooze (following the
    /// stored end even before anything clears it), settings, and while the
    /// desktop shows no tray the tray menu's own choices after a divider.
    Q_INVOKABLE QVariantList menuItems() const;
    /// Makes the menu's rows read as `menuItems` does now: the menu is
    /// about to show.
    Q_INVOKABLE void takeMenuItems();
    QAbstractItemModel* menuRows() const;
    Q_INVOKABLE void chooseMenuItem(int index);
    /// A click on the bar: the machine picker closes first.
    Q_INVOKABLE void click();
    /// The bar's swell target: [scaleX, scaleY, animated, response, damping].
    Q_INVOKABLE QVariantList barTarget(bool isPressed, bool reduceMotion) const;
    /// The spring the column opens or closes with for the presentation now:
    /// [response, damping]; a short calm one under Reduce Motion.
    Q_INVOKABLE QVariantList presentationSpring(bool reduceMotion) const;
    /// The open spring, which concealment and bar width changes move with.
    Q_INVOKABLE QVariantList openSpring() const;
    /// Whether the sheet lays the page of that session over its list now.
    Q_INVOKABLE bool mountsPage(const QString& pageID) const;
    /// One session as the sheet's cards show it (id, title, brand, state), or
    /// nothing when the store no longer holds it.
    Q_INVOKABLE QVariantMap sessionEntry(const QString& id) const;
    /// Opens the session's conversation page (from its card or row).
    Q_INVOKABLE void openConversation(const QString& id);
    Q_INVOKABLE void closeConversation();
    Q_INVOKABLE void showAll();
    /// Takes the user to where the session's agent runs.
    Q_INVOKABLE void jump(const QString& id);
    /// The ask's "Continue" and "Not now".
    Q_INVOKABLE void acceptAsk();
    Q_INVOKABLE void dismissAsk();
    enum AskStage { AskNone, AskOffered, AskWaiting, AskGranted };
    Q_ENUM(AskStage)
    QString askSessionID() const;
    int askStage() const;
    QStringList askLines() const;
    QVariantMap jumpFailures() const { return jumpFailures_; }

  Q_SIGNALS:
    void viewModelChanged();
    void showsWorkingRingChanged();
    void showsCompanionChanged();
    void introIsRunningChanged();
    void isConcealedChanged();
    void hidesMarksChanged();
    void isSnoozedChanged();
    void displayCountChanged();
    void showsConversationChanged();
    void showsSessionFilterChanged();
    void conversationTitleChanged();
    void filterBarChanged();
    void openConversationIDChanged();
    void sessionIDsChanged();
    void sheetContentChanged();
    void peekTitleChanged();
    void peekChanged();
    void showsSpotlightChanged();
    void showAllLabelChanged();
    void listContentChanged();
    void rowCountChanged();
    void jumpFailuresChanged();
    void askChanged();

  private:
    /// The values of the properties that change after the view model is set.
    struct State {
        bool showsWorkingRing = false;
        bool showsCompanion = false;
        bool introIsRunning = false;
        bool isConcealed = false;
        bool hidesMarks = false;
        bool isSnoozed = false;
        int displayCount = 0;
        bool showsConversation = false;
        bool showsSessionFilter = false;
        int filterAllCount = 0;
        int filterUnreadCount = 0;
        QVariant filterUnreadLit;
        bool filterShowsUnread = false;
        bool filterHasMenu = false;
        QString machineSelection;
        bool machineOpen = false;
        bool canMarkAllRead = false;
        int markedCount = 0;
        QString conversationTitle;
        QString openConversationID;
        QStringList sessionIDs;
        int sheetContent = Nothing;
        QString peekTitle;
        QVariantMap peek;
        bool showsSpotlight = false;
        QString showAllLabel;
        QStringList spotlightIDs;
        QStringList pinnedIDs;
        QStringList configuredMachines;
    };

    NotchViewModel* model() const;
    std::unique_ptr<SpotlightContent> spotlight() const;
    bool snoozedNow() const;
    /// Reads everything again and tells of each property and row that
    /// changed; `change` names the sessions a store change touched.
    void refresh(const SessionsChange* change = nullptr);
    State read() const;
    void refreshMarks();
    /// The sheet's lists, empty unless the sheet shows its main content.
    void refreshSheet(const SessionsChange* change);
    void refreshJumpFailures();

    QPointer<NotchViewModelBridge> viewModel_;
    State state_;
    // Before the property watcher below, which reads it when made.
    QVariantMap jumpFailures_;
    std::unique_ptr<KeyedListModel> marks_;
    std::unique_ptr<SessionListModel> spotlightCards_;
    std::unique_ptr<KeyedListModel> tally_;
    std::unique_ptr<KeyedListModel> menuRows_;
    std::unique_ptr<SessionListModel> rows_;
    std::unique_ptr<PropertyChanges> changes_;
    std::unique_ptr<PanelLifecycle> lifecycle_;
    std::unique_ptr<card::SessionCardSource> cardSource_;
    // The peek's elapsed time is read again every minute while it shows.
    QTimer peekClock_;
    std::vector<Connection> connections_;
};

}  // namespace brimlatch
