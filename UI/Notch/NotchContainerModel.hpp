// The notch column's view of the screen's view model, the session store and
// the attention coordinator, for the container's QML: the bar's marks and
// wings, its menu, its swell target, and what the sheet shows. Every rule
// lives in the C++ it calls; this only reads and forwards, and tells QML of
// any change of what it reads. It also carries the panel's lifecycle.
#pragma once

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

#include <memory>
#include <vector>

#include "Core/Runtime/Signal.hpp"
#include "Windows/ViewModel/NotchViewModelBridge.hpp"

namespace brimlatch {

class NotchViewModel;
class PanelLifecycle;
struct SpotlightContent;

class NotchContainerModel : public QObject {
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(brimlatch::NotchViewModelBridge* viewModel READ viewModel WRITE setViewModel NOTIFY
                   viewModelChanged)
    Q_PROPERTY(double barHeight READ barHeight NOTIFY viewModelChanged)
    Q_PROPERTY(double gapWidth READ gapWidth NOTIFY viewModelChanged)
    Q_PROPERTY(double openWidth READ openWidth NOTIFY viewModelChanged)
    Q_PROPERTY(double listCeiling READ listCeiling NOTIFY viewModelChanged)
    Q_PROPERTY(double markSize READ markSize NOTIFY viewModelChanged)
    // One entry per agent group: brand, initial, waitingCount, waitingKind
    // (-1 for none), badgeWidth, size.
    Q_PROPERTY(QVariantList marks READ marks NOTIFY changed)
    Q_PROPERTY(bool showsWorkingRing READ showsWorkingRing NOTIFY changed)
    Q_PROPERTY(bool showsCompanion READ showsCompanion NOTIFY changed)
    Q_PROPERTY(bool introIsRunning READ introIsRunning NOTIFY changed)
    // The whole column is hidden and lets clicks through ("hidesWhenIdle").
    Q_PROPERTY(bool isConcealed READ isConcealed NOTIFY changed)
    // The collapsed bar clears its marks while an announcement takes it.
    Q_PROPERTY(bool hidesMarks READ hidesMarks NOTIFY changed)
    Q_PROPERTY(bool isSnoozed READ isSnoozed NOTIFY changed)
    Q_PROPERTY(int displayCount READ displayCount NOTIFY changed)
    Q_PROPERTY(bool showsConversation READ showsConversation NOTIFY changed)
    Q_PROPERTY(bool showsSessionFilter READ showsSessionFilter NOTIFY changed)
    Q_PROPERTY(QString conversationTitle READ conversationTitle NOTIFY changed)
    // The store's open conversation ("" for none) and every session it
    // holds, for the sheet's page transition.
    Q_PROPERTY(QString openConversationID READ openConversationID NOTIFY changed)
    Q_PROPERTY(QStringList sessionIDs READ sessionIDs NOTIFY changed)
    // PanelSheetChoice::Content as its index.
    Q_PROPERTY(int sheetContent READ sheetContent NOTIFY changed)
    Q_PROPERTY(QString peekTitle READ peekTitle NOTIFY changed)
    Q_PROPERTY(bool showsSpotlight READ showsSpotlight NOTIFY changed)
    // The spotlight's cards: id, title, initial.
    Q_PROPERTY(QVariantList spotlightCards READ spotlightCards NOTIFY changed)
    Q_PROPERTY(QString showAllLabel READ showAllLabel NOTIFY changed)
    // Per counter above 0: count, word, colour.
    Q_PROPERTY(QVariantList tally READ tally NOTIFY changed)
    // The list's rows: id, title, initial (of the agent's brand).
    Q_PROPERTY(QVariantList rows READ rows NOTIFY changed)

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
    QVariantList marks() const;
    bool showsWorkingRing() const;
    bool showsCompanion() const;
    bool introIsRunning() const;
    bool isConcealed() const;
    bool hidesMarks() const;
    bool isSnoozed() const;
    int displayCount() const;
    bool showsConversation() const;
    bool showsSessionFilter() const;
    QString conversationTitle() const;
    QString openConversationID() const;
    QStringList sessionIDs() const;
    int sheetContent() const;
    QString peekTitle() const;
    bool showsSpotlight() const;
    QVariantList spotlightCards() const;
    QString showAllLabel() const;
    QVariantList tally() const;
    QVariantList rows() const;

    /// The bar menu's entries as they read now, each a map of "name",
    /// "text", "enabled", "checked" and "divider": snooze (following the
    /// stored end even before anything clears it), settings, and while the
    /// desktop shows no tray the tray menu's own choices after a divider.
    Q_INVOKABLE QVariantList menuItems() const;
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
    /// One session as the sheet's cards show it (id, title, initial), or
    /// nothing when the store no longer holds it.
    Q_INVOKABLE QVariantMap sessionEntry(const QString& id) const;
    /// Opens the session's conversation page (from its card or row).
    Q_INVOKABLE void openConversation(const QString& id);
    Q_INVOKABLE void closeConversation();
    Q_INVOKABLE void showAll();

  Q_SIGNALS:
    void viewModelChanged();
    void changed();

  private:
    NotchViewModel* model() const;
    std::unique_ptr<SpotlightContent> spotlight() const;

    QPointer<NotchViewModelBridge> viewModel_;
    std::unique_ptr<PanelLifecycle> lifecycle_;
    std::vector<Connection> connections_;
};

}  // namespace brimlatch
