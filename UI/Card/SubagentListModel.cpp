/*
 * Keeps the running helpers, the finished count, the asking ids and the highlight, and derives the
 * display rows and summary from them on each read. Setters compare first and emit the one shared
 * changed() signal only on a real difference, so a single change makes bindings to all properties
 * read again. The QVariant functions convert between QML's maps and strings and the typed state,
 * and the static rows() builds rows from its arguments alone.
 */
#include "UI/Card/SubagentListModel.hpp"

#include <QVariantMap>

#include "Core/Session/SubagentDisplay.hpp"

namespace brimlatch::card {

std::vector<SubagentListModel::Row> SubagentListModel::rows(const std::vector<SubagentRun>& running,
                                                            const std::set<std::string>& asking,
                                                            const std::string& lit) {
    std::vector<Row> rows;
    // Rows keep the order of the running list and stop at shownRows; with five helpers running,
    // the last two appear only in the summary's count.
    for (size_t i = 0; i < running.size() && i < shownRows; ++i) {
        const SubagentRun& run = running[i];
        Row row;
        row.id = run.id;
        // The label is given the whole running list, not just the helpers that get a row.
        row.label = SubagentDisplay::label(run, running);
        row.asking = asking.count(run.id) > 0;
        // An empty lit id means no highlight, so it must not match a helper whose own id is empty.
        row.lit = !lit.empty() && run.id == lit;
        // Waiting for an answer takes precedence over the activity, which is then not shown.
        if (row.asking) {
            row.note = "· Waiting for your answer";
        } else if (run.activity) {
            row.note = "· " + *run.activity;
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

void SubagentListModel::setRunning(std::vector<SubagentRun> running) {
    if (running != running_) {
        running_ = std::move(running);
        Q_EMIT changed();
    }
}

QVariantList SubagentListModel::runningValue() const {
    QVariantList list;
    for (const SubagentRun& run : running_) {
        QVariantMap map{{"id", QString::fromStdString(run.id)},
                        {"name", QString::fromStdString(run.name)}};
        // Optional fields are left out of the map when unset. setRunningValue() tests for the key,
        // so an absent activity and an empty one stay distinct on the way back.
        if (run.activity) {
            map.insert("activity", QString::fromStdString(*run.activity));
        }
        if (run.number) {
            map.insert("number", QVariant::fromValue<qint64>(*run.number));
        }
        if (run.job) {
            map.insert("job", QString::fromStdString(*run.job));
        }
        list.append(map);
    }
    return list;
}

void SubagentListModel::setRunningValue(const QVariantList& running) {
    std::vector<SubagentRun> runs;
    for (const QVariant& value : running) {
        // A value that does not convert to a map yields an empty one, and so a helper with empty
        // id and name; entries are not dropped.
        const QVariantMap map = value.toMap();
        SubagentRun run;
        run.id = map.value("id").toString().toStdString();
        run.name = map.value("name").toString().toStdString();
        if (map.contains("activity")) {
            run.activity = map.value("activity").toString().toStdString();
        }
        if (map.contains("number")) {
            run.number = map.value("number").toLongLong();
        }
        if (map.contains("job")) {
            run.job = map.value("job").toString().toStdString();
        }
        runs.push_back(std::move(run));
    }
    // Goes through setRunning() so that assigning an equal list from QML emits nothing.
    setRunning(std::move(runs));
}

// Fractions from QML are already cut off by setDoneValue(): 2.9 arrives here as 2.
void SubagentListModel::setDone(qint64 done) {
    if (done != done_) {
        done_ = done;
        Q_EMIT changed();
    }
}

QStringList SubagentListModel::asking() const {
    QStringList ids;
    for (const std::string& id : asking_) {
        ids.append(QString::fromStdString(id));
    }
    return ids;
}

void SubagentListModel::setAsking(const QStringList& asking) {
    // A set drops duplicates and ignores order, so the same ids in another order do not count as a
    // change. asking() therefore returns them sorted, not as they were given.
    std::set<std::string> ids;
    for (const QString& id : asking) {
        ids.insert(id.toStdString());
    }
    if (ids != asking_) {
        asking_ = std::move(ids);
        Q_EMIT changed();
    }
}

void SubagentListModel::setLit(const QString& lit) {
    std::string id = lit.toStdString();
    if (id != lit_) {
        lit_ = std::move(id);
        Q_EMIT changed();
    }
}

void SubagentListModel::setSignalInk(const QColor& ink) {
    if (ink != signalInk_) {
        signalInk_ = ink;
        Q_EMIT changed();
    }
}

QVariantList SubagentListModel::rowsValue() const {
    QVariantList list;
    for (const Row& row : rows(running_, asking_, lit_)) {
        list.append(QVariantMap{{"id", QString::fromStdString(row.id)},
                                {"label", QString::fromStdString(row.label)},
                                {"note", QString::fromStdString(row.note)},
                                {"asking", row.asking},
                                {"lit", row.lit},
                                {"signalInk", signalInk_}});
    }
    return list;
}

QString SubagentListModel::summaryText() const {
    // Passes the count of all running helpers, including those that already have a row; no line
    // becomes an empty string.
    const auto line = SubagentDisplay::summary(static_cast<std::int64_t>(running_.size()), done_);
    return line ? QString::fromStdString(*line) : QString();
}

}  // namespace brimlatch::card
