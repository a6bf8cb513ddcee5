// Sessions as a panel lists them, one row per session keyed by its id: its
// id, title, agent brand and state. Fed with the store's list and the ids a
// change touched, it works out only those rows again; a title that other
// sessions come to share renames every row of that project.
#pragma once

#include <QVariantMap>

#include <set>
#include <string>
#include <vector>

#include "Core/Session/Session.hpp"
#include "Core/Store/SessionsChange.hpp"
#include "UI/Models/KeyedListModel.hpp"

namespace brimlatch {

class SessionStore;

class SessionListModel : public KeyedListModel {
    Q_OBJECT

  public:
    explicit SessionListModel(QObject* parent = nullptr);

    /// Lists `sessions` in their order. Rows of sessions that `change` does
    /// not name keep what they show; no change names none.
    void show(const std::vector<Session>& sessions, const SessionStore& store,
              const SessionsChange* change);

    /// One session as a row shows it: id, title, brand, rowState, stateLabel
    /// and stateWords.
    static QVariantMap entry(const Session& session, const SessionStore& store);

  private:
    std::set<std::string> ambiguous_;
};

}  // namespace brimlatch
