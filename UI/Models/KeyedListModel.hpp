// A list for QML whose rows are known by a key (a session id, a brand): each
// update is compared with the rows shown, and views are told of exactly the
// rows inserted, moved and removed and the roles whose values changed, so
// that every other delegate, and whatever state it holds, stays as it is.
#pragma once

#include <QAbstractListModel>
#include <QByteArray>
#include <QList>
#include <QString>
#include <QVariant>

#include <vector>

namespace brimlatch {

class KeyedListModel : public QAbstractListModel {
    Q_OBJECT
    Q_PROPERTY(int count READ count NOTIFY countChanged)

  public:
    /// One row: its key, unique in the list, and a value per role in the
    /// order the roles were named.
    struct Row {
        QString key;
        QList<QVariant> values;
        friend bool operator==(const Row&, const Row&) = default;
    };

    /// `roles` name the values of every row; QML reads them by these names.
    explicit KeyedListModel(QList<QByteArray> roles, QObject* parent = nullptr);

    /// Makes the list `rows`, telling views only of what differs.
    void update(std::vector<Row> rows);
    const std::vector<Row>& rows() const { return rows_; }
    int count() const { return static_cast<int>(rows_.size()); }
    /// The row of `key`, or -1.
    Q_INVOKABLE int indexOf(const QString& key) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

  Q_SIGNALS:
    void countChanged();

  private:
    void move(int from, int to);
    void replaceValues(int row, QList<QVariant> values);

    QList<QByteArray> roles_;
    std::vector<Row> rows_;
};

}  // namespace brimlatch
