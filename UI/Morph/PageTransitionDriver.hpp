// The panel sheet's card-to-page transition for QML: the sheet tells it the
// panel's state, the store's open conversation and the page's measured
// height; it shows which page is mounted, the morph's progress as it
// animates (the morph spring, or the content fade under Reduce Motion),
// whether the card's parts travel and whether the page's header is revealed.
#pragma once

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QVariantAnimation>

#include "UI/Latch/PanelPresence.hpp"
#include "UI/Latch/SpringDriver.hpp"
#include "UI/Morph/PageTransition.hpp"

namespace brimlatch::latch {

class PageTransitionDriver : public QObject, private PageTransition::Host {
    Q_OBJECT
    QML_ELEMENT

    // From the sheet.
    Q_PROPERTY(bool collapsed MEMBER collapsed_ NOTIFY inputsChanged)
    Q_PROPERTY(bool expanded MEMBER expanded_ NOTIFY inputsChanged)
    Q_PROPERTY(bool reduceMotion MEMBER reduceMotion_ NOTIFY inputsChanged)
    // The sessions the store holds, by identifier.
    Q_PROPERTY(QStringList sessionIDs MEMBER sessionIDs_ NOTIFY inputsChanged)
    Q_PROPERTY(brimlatch::latch::PanelPresence* presence MEMBER presence_ NOTIFY inputsChanged)
    // The longest way, in points, any part of the morph travels: the
    // transition is over once the rest of it is under half a point.
    Q_PROPERTY(double extent MEMBER extent_ NOTIFY inputsChanged)
    // The store's open conversation; empty for none. Each change starts a
    // transition.
    Q_PROPERTY(QString openConversationID READ openConversation WRITE setOpenConversation NOTIFY
                   openConversationChanged)

    // To the sheet.
    Q_PROPERTY(QString pageID READ pageID NOTIFY pageIDChanged)
    Q_PROPERTY(double progress READ progress NOTIFY progressChanged)
    Q_PROPERTY(bool travelling READ travelling NOTIFY travellingChanged)
    Q_PROPERTY(bool revealed READ revealed NOTIFY revealedChanged)
    // How the latest change of `revealed` animates: 0 at once, else the
    // design system's reveal or conceal duration in milliseconds.
    Q_PROPERTY(int revealDuration READ revealDuration NOTIFY revealedChanged)
    Q_PROPERTY(double pageHeight READ pageHeight NOTIFY pageHeightChanged)

  public:
    explicit PageTransitionDriver(QObject* parent = nullptr);
    ~PageTransitionDriver() override;

    QString openConversation() const { return open_; }
    void setOpenConversation(const QString& id);
    QString pageID() const;
    double progress() const { return shown_; }
    bool travelling() const { return transition_.travelling(); }
    bool revealed() const { return revealed_; }
    int revealDuration() const { return revealDuration_; }
    double pageHeight() const { return transition_.pageHeight(); }

    /// The open conversation as the sheet first finds it: only later changes
    /// start a transition (adopting may show this one at once).
    Q_INVOKABLE void startWith(const QString& id);
    /// The sheet appeared, or the panel expanded.
    Q_INVOKABLE void adoptOpenConversation() { transition_.adoptOpenConversation(); }
    Q_INVOKABLE void reportPageHeight(double height) { transition_.reportPageHeight(height); }

    /// The spring the progress follows, for tests that move its clock.
    SpringDriver& progressSpring() { return spring_; }

    /// How close the progress must come to its target for the transition
    /// to be complete: what is left moves the morph by under half a point
    /// and its fades by under one step of 255.
    double completionTolerance() const;

  Q_SIGNALS:
    void inputsChanged();
    void openConversationChanged();
    void pageIDChanged();
    void progressChanged();
    void travellingChanged();
    void revealedChanged();
    void pageHeightChanged();

  private:
    // PageTransition::Host.
    bool isCollapsed() const override { return collapsed_; }
    bool isExpanded() const override { return expanded_; }
    std::optional<std::string> openConversationID() const override;
    bool hasSession(const std::string& id) const override;
    bool reduceMotion() const override { return reduceMotion_; }
    bool hasPresence() const override { return presence_ != nullptr; }
    bool hasCardFrame(const std::string& id) const override;
    int cardPartCount(const std::string& id) const override;
    int pagePartCount() const override;
    void animateProgress(double to, PageTransition::Motion motion,
                         std::function<void()> completion) override;
    void animateRevealed(bool to, PageTransition::Motion motion) override;

    void told(PageTransition::Property property);
    void setShown(double value);
    void finishAnimation();
    /// Completes the running animation once it is logically over.
    void finishWhenClose(double value, double target);

    bool collapsed_ = true;
    bool expanded_ = false;
    bool reduceMotion_ = false;
    QStringList sessionIDs_;
    QPointer<PanelPresence> presence_;
    double extent_ = 0;
    QString open_;

    PageTransition transition_{*this};
    Connection told_;
    double shown_ = 0;
    bool revealed_ = true;
    int revealDuration_ = 0;
    SpringDriver spring_;
    QVariantAnimation timed_;
    std::function<void()> completion_;
};

}  // namespace brimlatch::latch
