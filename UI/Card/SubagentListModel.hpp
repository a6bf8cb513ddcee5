// The rows of a card's helper list: the first three running helpers with
// their labels and what each is doing (or that it waits for the user's
// answer), and the summary line of the rest and of those done.
#pragma once

#include <QtQml/qqmlregistration.h>
#include <QColor>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "Core/Session/SubagentRun.hpp"

namespace brimlatch::card {

class SubagentListModel : public QObject {
    Q_OBJECT
    QML_ELEMENT

    // The running helpers, each a map of id, name, activity, number and job
    // (the last three optional).
    Q_PROPERTY(QVariantList running READ runningValue WRITE setRunningValue NOTIFY changed)
    Q_PROPERTY(double done READ doneValue WRITE setDoneValue NOTIFY changed)
    // Ids of the helpers waiting for the user's answer.
    Q_PROPERTY(QStringList asking READ asking WRITE setAsking NOTIFY changed)
    // The id of a helper to highlight, or "".
    Q_PROPERTY(QString lit READ lit WRITE setLit NOTIFY changed)

    // The card's signal colour as drawn here (its SignalInk), handed to
    // every row.
    Q_PROPERTY(QColor signalInk READ signalInk WRITE setSignalInk NOTIFY changed)

    // Up to three maps of id, label, note, asking, lit and signalInk.
    Q_PROPERTY(QVariantList rows READ rowsValue NOTIFY changed)
    Q_PROPERTY(QString summary READ summaryText NOTIFY changed)
    Q_PROPERTY(bool isEmpty READ isEmpty NOTIFY changed)

  public:
    struct Row {
        std::string id;
        std::string label;
        /// "· " and what the helper does or that it waits; empty for neither.
        std::string note;
        bool asking = false;
        bool lit = false;
        friend bool operator==(const Row&, const Row&) = default;
    };

    static constexpr size_t shownRows = 3;

    static std::vector<Row> rows(const std::vector<SubagentRun>& running,
                                 const std::set<std::string>& asking, const std::string& lit);

    explicit SubagentListModel(QObject* parent = nullptr) : QObject(parent) {}

    void setRunning(std::vector<SubagentRun> running);
    QVariantList runningValue() const;
    void setRunningValue(const QVariantList& running);
    qint64 done() const { return done_; }
    void setDone(qint64 done);
    double doneValue() const { return static_cast<double>(done_); }
    void setDoneValue(double done) { setDone(static_cast<qint64>(done)); }
    QStringList asking() const;
    void setAsking(const QStringList& asking);
    QString lit() const { return QString::fromStdString(lit_); }
    void setLit(const QString& lit);

    QColor signalInk() const { return signalInk_; }
    void setSignalInk(const QColor& ink);

    QVariantList rowsValue() const;
    QString summaryText() const;
    /// No helper running and none done: the list takes no room.
    bool isEmpty() const { return running_.empty() && done_ <= 0; }

  Q_SIGNALS:
    void changed();

  private:
    std::vector<SubagentRun> running_;
    std::int64_t done_ = 0;
    std::set<std::string> asking_;
    std::string lit_;
    QColor signalInk_;
};

}  // namespace brimlatch::card
