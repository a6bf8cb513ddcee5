// The small group at the top right of an ask card: the "Asked again" pill,
// the dots of the pending asks and the pager over them. Where the shown ask
// stands comes from the receipt while an answered request is on screen, so
// the cluster keeps its place until the receipt expires; a step pages the
// card to another ask without arming it.
#pragma once

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QPointer>
#include <QString>

#include <optional>
#include <utility>

#include "UI/Requests/AskCardState.hpp"

namespace brimlatch::requests {

class AskClusterModel : public QObject {
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(brimlatch::requests::AskCardState* card READ card WRITE setCard NOTIFY changed)
    Q_PROPERTY(bool showsAskedAgain READ showsAskedAgain NOTIFY changed)
    Q_PROPERTY(bool hasPosition READ hasPosition NOTIFY changed)
    Q_PROPERTY(int index READ index NOTIFY changed)
    Q_PROPERTY(int count READ count NOTIFY changed)
    Q_PROPERTY(bool showsPips READ showsPips NOTIFY changed)
    Q_PROPERTY(QString positionText READ positionText NOTIFY changed)
    Q_PROPERTY(QString accessibleLabel READ accessibleLabel NOTIFY changed)
    Q_PROPERTY(bool previousEnabled READ previousEnabled NOTIFY changed)
    Q_PROPERTY(bool nextEnabled READ nextEnabled NOTIFY changed)
    Q_PROPERTY(double opacity READ opacity NOTIFY changed)
    Q_PROPERTY(bool takesInput READ takesInput NOTIFY changed)

  public:
    /// At most this many asks get dots; more leave the pager alone.
    static constexpr int pipLimit = 6;
    static constexpr double answeredOpacity = 0.38;

    explicit AskClusterModel(QObject* parent = nullptr) : QObject(parent) {}

    AskCardState* card() const { return card_; }
    void setCard(AskCardState* card);

    /// Where the shown ask stands among the pending asks, and how many.
    std::optional<std::pair<int, int>> pagerPosition() const;

    bool showsAskedAgain() const;
    bool hasPosition() const { return pagerPosition().has_value(); }
    int index() const;
    int count() const;
    bool showsPips() const { return hasPosition() && count() <= pipLimit; }
    /// "2 of 3".
    QString positionText() const;
    /// "Request 2 of 3".
    QString accessibleLabel() const;
    bool previousEnabled() const { return hasPosition() && index() > 0; }
    bool nextEnabled() const { return hasPosition() && index() < count() - 1; }
    double opacity() const;
    /// A press on the pager does nothing while a receipt is shown.
    bool takesInput() const;

    /// Pages from the position the pager was drawn with by `delta` (−1 or
    /// +1), clamped to the asks pending now.
    Q_INVOKABLE void step(int fromIndex, int delta);

  Q_SIGNALS:
    void changed();

  private:
    QPointer<AskCardState> card_;
    QMetaObject::Connection cardChanged_;
};

}  // namespace brimlatch::requests
