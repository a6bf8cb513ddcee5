/*
 * Builds a keyed row of display values for each session and hands the rows to `update()`, which
 * works out what views must hear. `show()` computes values afresh only for new rows, for ids named
 * in `change`, or for all rows when `change` says so or the ambiguous project names differ from
 * the last call's. Other rows are reused, so a caller has to name each shown session that changed.
 */
#include "UI/Models/SessionListModel.hpp"

#include <QHash>

#include "Core/Runtime/CurrentDate.hpp"
#include "Core/Store/SessionStore.hpp"
#include "UI/Card/RowState.hpp"
#include "UI/Card/SessionStateWords.hpp"

namespace brimlatch {
namespace {

// The order must match `valuesOf()`, since the model pairs names and values by position.
const QList<QByteArray> roles{"sessionID", "title",      "brand",
                              "rowState",  "stateLabel", "stateWords"};

QString text(const std::string& value) {
    return QString::fromStdString(value);
}

// A session without a brand gives an empty string. The words are described as of the current date,
// so a reused row keeps those from when it was last built.
QList<QVariant> valuesOf(const Session& session, const std::set<std::string>& ambiguous) {
    const auto brand = session.brand();
    const auto words = SessionStateWords::describe(session, currentDate());
    return {text(session.id),
            text(session.displayTitle(ambiguous.contains(session.projectName()))),
            brand ? text(std::string(rawValue(*brand))) : QString(),
            static_cast<int>(rowState(session)),
            text(words.label),
            text(words.text())};
}

}  // namespace

SessionListModel::SessionListModel(QObject* parent) : KeyedListModel(roles, parent) {}

void SessionListModel::show(const std::vector<Session>& sessions, const SessionStore& store,
                            const SessionsChange* change) {
    const auto& ambiguous = store.ambiguousProjectNames();
    // A project name becoming ambiguous, or ceasing to be, can alter the titles of sessions that
    // did not change themselves.
    const bool all = (change && change->all) || ambiguous != ambiguous_;
    ambiguous_ = ambiguous;
    QHash<QString, qsizetype> shown;
    for (std::size_t row = 0; row < rows().size(); ++row) {
        shown.insert(rows()[row].key, static_cast<qsizetype>(row));
    }
    std::vector<Row> next;
    next.reserve(sessions.size());
    for (const auto& session : sessions) {
        const QString key = text(session.id);
        const auto found = shown.constFind(key);
        const bool touched = change && change->ids.contains(session.id);
        if (!all && !touched && found != shown.cend()) {
            // Copied, not moved, because `update()` still compares against the rows shown.
            next.push_back(rows()[static_cast<std::size_t>(*found)]);
        } else {
            next.push_back({key, valuesOf(session, ambiguous)});
        }
    }
    update(std::move(next));
}

// Reads `valuesOf()` by position, so a change to its order has to be made here too; the id is
// named `id` here but `sessionID` in the model's roles.
QVariantMap SessionListModel::entry(const Session& session, const SessionStore& store) {
    const auto values = valuesOf(session, store.ambiguousProjectNames());
    return {{QStringLiteral("id"), values[0]},         {QStringLiteral("title"), values[1]},
            {QStringLiteral("brand"), values[2]},      {QStringLiteral("rowState"), values[3]},
            {QStringLiteral("stateLabel"), values[4]}, {QStringLiteral("stateWords"), values[5]}};
}

}  // namespace brimlatch
