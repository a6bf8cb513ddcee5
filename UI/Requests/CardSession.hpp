// The session a request view answers for: read afresh from the session store
// by its id on every use, and followed as the store changes it. The store is
// the one the answer dispatcher was given at start-up unless a test hands
// another. Main actor only.
#pragma once

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "Core/Runtime/Signal.hpp"
#include "Core/Session/Session.hpp"

namespace brimlatch {

class SessionStore;

namespace requests {

class CardSession : public QObject {
    Q_OBJECT
    QML_ANONYMOUS

    Q_PROPERTY(QString sessionID READ sessionID WRITE setSessionID NOTIFY sessionChanged)

  public:
    explicit CardSession(QObject* parent = nullptr);
    ~CardSession() override;

    QString sessionID() const { return QString::fromStdString(id_); }
    void setSessionID(const QString& id);
    /// Reads from `store` instead of the dispatcher's.
    void setStore(std::shared_ptr<SessionStore> store);
    std::shared_ptr<SessionStore> store() const;
    /// The session as the store holds it now, or nothing.
    std::optional<Session> session() const;
    const std::string& id() const { return id_; }

    /// Where a card's jump goes: the jump controller, unless a test puts a
    /// recorder in its place (an empty function restores the controller).
    static void setJumper(std::function<void(const Session&)> jumper);
    static void jump(const Session& session);

  Q_SIGNALS:
    /// The id changed, or the store changed the session.
    void sessionChanged();

  private:
    void follow();

    std::string id_;
    std::weak_ptr<SessionStore> store_;
    bool ownStore_ = false;
    Connection changes_;
};

}  // namespace requests
}  // namespace brimlatch
