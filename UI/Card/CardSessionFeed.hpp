// The base of a card part's model: follows one session of the store by id
// and tells its view when that session, the hiding rules or the host links
// change, only when something it shows may differ. The store comes from
// `CardServices` unless a caller hands one in. Main actor only.
#pragma once

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QString>

#include <optional>
#include <vector>

#include "Core/Runtime/Signal.hpp"
#include "Core/Session/Session.hpp"

namespace brimlatch {
class SessionStore;
}

namespace brimlatch::card {

class CardSessionFeed : public QObject {
    Q_OBJECT
    QML_ANONYMOUS

    Q_PROPERTY(QString sessionID READ sessionID WRITE setSessionID NOTIFY sessionIDChanged)
    // The card's presentation: in the panel's list (false) or the page's dock.
    Q_PROPERTY(bool dock READ dock WRITE setDock NOTIFY changed)
    Q_PROPERTY(bool isProjectNameAmbiguous READ isProjectNameAmbiguous WRITE setProjectNameAmbiguous
                   NOTIFY changed)
    // The store holds the session.
    Q_PROPERTY(bool exists READ exists NOTIFY changed)

  public:
    explicit CardSessionFeed(QObject* parent = nullptr);
    ~CardSessionFeed() override;

    QString sessionID() const { return id_; }
    void setSessionID(const QString& id);
    bool dock() const { return dock_; }
    void setDock(bool dock);
    bool isProjectNameAmbiguous() const { return ambiguous_; }
    void setProjectNameAmbiguous(bool ambiguous);
    bool exists() const { return session_.has_value(); }

    /// Follows `store` instead of the installed one (tests, a second panel).
    void setStore(SessionStore* store);
    SessionStore* store() const { return store_; }
    /// The session as the store holds it now, or none.
    const std::optional<Session>& session() const { return session_; }

  Q_SIGNALS:
    void sessionIDChanged();
    /// Anything the part shows may have changed.
    void changed();

  protected:
    /// Reads the session again and notifies when it or `force` says so.
    void refresh(bool force = false);
    /// Called before each fresh read of the services: subclasses follow
    /// further sources here.
    virtual void followServices() {}

  private:
    void follow();

    QString id_;
    bool dock_ = false;
    bool ambiguous_ = false;
    SessionStore* store_ = nullptr;
    bool storeGiven_ = false;
    std::optional<Session> session_;
    std::vector<Connection> storeConnections_;
    std::vector<Connection> extra_;
};

}  // namespace brimlatch::card
