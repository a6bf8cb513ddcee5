// The rules of the next-step card: a finished turn's box as a small answer
// form. Bridged sessions send a reply as the user's next prompt and show it
// as sent until the bridge reports that command failed or a new box comes;
// unbridged ones show the replies for reading and offer to answer in Claude.
// Everything is derived afresh from the session, the bridge's live state and
// receipts, and the press recorded in the bridge's view state. Main actor only.
#pragma once

#include <QtQml/qqmlregistration.h>
#include <QColor>
#include <QStringList>
#include <QVariantList>

#include <optional>
#include <string>

#include "CardSession.hpp"
#include "Core/Payload/NextStepBox.hpp"
#include "UI/Latch/PanelPresence.hpp"

namespace brimlatch {

class BridgeHub;

namespace requests {

class NextStepCardModel : public brimlatch::requests::CardSession {
    Q_OBJECT
    QML_ELEMENT

    // The session's own signal colour, as its card shows it.
    Q_PROPERTY(QColor sessionSignal READ sessionSignal WRITE setSessionSignal NOTIFY contentChanged)
    Q_PROPERTY(QColor signalColour READ signalColour NOTIFY contentChanged)
    Q_PROPERTY(bool hasBox READ hasBox NOTIFY contentChanged)
    Q_PROPERTY(QString ask READ ask NOTIFY contentChanged)
    Q_PROPERTY(bool hasAsk READ hasAsk NOTIFY contentChanged)
    // Each a map of "label", "text" and "quoted" (the text differs from the label).
    Q_PROPERTY(QVariantList replies READ replies NOTIFY contentChanged)
    Q_PROPERTY(bool isBridged READ isBridged NOTIFY contentChanged)
    // Empty while nothing of this box is shown as sent.
    Q_PROPERTY(QString sentLabel READ sentLabel NOTIFY contentChanged)
    Q_PROPERTY(bool showsAnswerInClaude READ showsAnswerInClaude NOTIFY contentChanged)
    // "<name> in Claude" per app action, in order.
    Q_PROPERTY(QStringList appActions READ appActions NOTIFY contentChanged)
    Q_PROPERTY(bool showsMarkRead READ showsMarkRead NOTIFY contentChanged)
    Q_PROPERTY(bool hasButtons READ hasButtons NOTIFY contentChanged)
    // Nothing to draw at all.
    Q_PROPERTY(bool isEmpty READ isEmpty NOTIFY contentChanged)

  public:
    /// The grey of a read finish's next-step card.
    static QColor readGrey() { return QColor::fromRgb(196, 196, 198); }

    explicit NextStepCardModel(QObject* parent = nullptr);
    ~NextStepCardModel() override;

    QColor sessionSignal() const { return sessionSignal_; }
    void setSessionSignal(const QColor& colour);
    QColor signalColour() const { return content_.signal; }
    bool hasBox() const { return content_.box.has_value(); }
    QString ask() const;
    bool hasAsk() const { return content_.box && content_.box->ask.has_value(); }
    QVariantList replies() const;
    bool isBridged() const { return content_.isBridged; }
    QString sentLabel() const { return QString::fromStdString(content_.sentLabel.value_or("")); }
    bool showsAnswerInClaude() const;
    QStringList appActions() const;
    bool showsMarkRead() const;
    bool hasButtons() const;
    bool isEmpty() const;

    /// Sends reply `index` as the user's prompt when the session is bridged;
    /// a refused prompt records nothing.
    Q_INVOKABLE void sendReply(int index);
    /// "Answer in Claude" and each app action: marks the box read, then jumps.
    Q_INVOKABLE void answerInClaude();
    /// Lets go of the session's held tile, when the panel holds tiles, then
    /// marks the finish read.
    Q_INVOKABLE void markRead(brimlatch::latch::PanelPresence* presence);

  Q_SIGNALS:
    void contentChanged();

  private:
    struct Content {
        std::optional<NextStepBox> box;
        QColor signal;
        bool isBridged = false;
        std::optional<std::string> sentLabel;
        bool finishedUnread = false;
        friend bool operator==(const Content&, const Content&) = default;
    };

    Content read() const;
    void refresh();
    void followHub();

    QColor sessionSignal_;
    Content content_;
    std::shared_ptr<BridgeHub> hub_;
    Connection hubChanges_;
};

}  // namespace requests
}  // namespace brimlatch
