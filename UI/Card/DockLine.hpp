// The words and colours of a card docked in the conversation page: the
// state words that say what the session waits for (also the entry's
// accessible name), the dot colour, the lit colour of an approval or a
// question, and the badge's symbol and short word for a narrow dock. An
// answered request keeps its words and colour while its receipt lasts.
#pragma once

#include <QtQml/qqmlregistration.h>
#include <QColor>
#include <QObject>
#include <QPointer>
#include <QString>

#include <optional>
#include <string>

#include "UI/Requests/AskCardState.hpp"

namespace brimlatch::card {

class DockLine : public QObject {
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(brimlatch::requests::AskCardState* card READ card WRITE setCard NOTIFY changed)
    Q_PROPERTY(QString label READ label NOTIFY changed)
    Q_PROPERTY(QColor dotColour READ dotColour NOTIFY changed)
    // The colour of the status on screen, for the cluster's dots.
    Q_PROPERTY(QColor shownDotColour READ shownDotColour NOTIFY changed)
    Q_PROPERTY(bool isLit READ isLit NOTIFY changed)
    // The dot colour when lit, else transparent.
    Q_PROPERTY(QColor litColour READ litColour NOTIFY changed)
    Q_PROPERTY(QString badgeSymbol READ badgeSymbol NOTIFY changed)
    Q_PROPERTY(QString shortWord READ shortWord NOTIFY changed)
    // The status text under an answered request is dimmed.
    Q_PROPERTY(double statusOpacity READ statusOpacity NOTIFY changed)

  public:
    explicit DockLine(QObject* parent = nullptr) : QObject(parent) {}

    requests::AskCardState* card() const { return card_; }
    void setCard(requests::AskCardState* card);

    /// The words for a status (and the session's next-step box when done).
    static std::string label(const SessionStatus& status, const std::optional<NextStepBox>& next);

    QString label() const;
    QColor dotColour() const;
    QColor shownDotColour() const;
    bool isLit() const;
    QColor litColour() const;
    QString badgeSymbol() const;
    QString shortWord() const;
    double statusOpacity() const;

  Q_SIGNALS:
    void changed();

  private:
    QPointer<requests::AskCardState> card_;
    QMetaObject::Connection cardChanged_;
};

}  // namespace brimlatch::card
