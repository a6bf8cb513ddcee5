/*
 * Turns a complete new set of rows into the row signals that attached views need. `update()` drops
 * repeated keys, removes rows whose key is gone, then walks the new order from the top, moving,
 * inserting or refreshing one place at a time. Each insertion, removal and move in `rows_` sits
 * between Qt's matching begin and end calls, which views rely on to keep their own indexes right.
 */
#include "UI/Models/KeyedListModel.hpp"

#include <QSet>

#include <algorithm>

namespace brimlatch {

KeyedListModel::KeyedListModel(QList<QByteArray> roles, QObject* parent)
    : QAbstractListModel(parent), roles_(std::move(roles)) {}

// Shown a, b, c, d and next d, b, e: c and then a are removed, d moves up to place 0, b stays, and
// e is inserted at place 2.
void KeyedListModel::update(std::vector<Row> next) {
    // A key given twice keeps its first row: views know rows by their key.
    QSet<QString> wanted;
    // Besides dropping repeats, this pass fills `wanted`, which the removal below reads.
    std::erase_if(next, [&](const Row& row) {
        if (wanted.contains(row.key)) {
            return true;
        }
        wanted.insert(row.key);
        return false;
    });
    const int before = count();
    if (rows_.empty()) {
        // Qt's row ranges include their last row, so an empty list has no valid range and must not
        // be announced.
        if (!next.empty()) {
            beginInsertRows({}, 0, static_cast<int>(next.size()) - 1);
            rows_ = std::move(next);
            endInsertRows();
        }
    } else {
        // Rows no longer wanted go first, in runs from the end.
        for (int last = count() - 1; last >= 0;) {
            if (wanted.contains(rows_[last].key)) {
                --last;
                continue;
            }
            int first = last;
            while (first > 0 && !wanted.contains(rows_[first - 1].key)) {
                --first;
            }
            beginRemoveRows({}, first, last);
            rows_.erase(rows_.begin() + first, rows_.begin() + last + 1);
            endRemoveRows();
            // Rows before `first` have not shifted, so going on from there still uses correct
            // indexes.
            last = first - 1;
        }
        // Only rows that are also wanted are left by now, so after the loop below has filled every
        // place no surplus row remains.
        QSet<QString> shown;
        for (const auto& row : rows_) {
            shown.insert(row.key);
        }
        // Then each place in the new order: the row already there stays, a row
        // shown further down moves up to it, a new one is inserted.
        for (int place = 0; place < static_cast<int>(next.size()); ++place) {
            auto& row = next[place];
            if (shown.contains(row.key)) {
                // Places above this one are final and keys are unique, so a shown key is at
                // `place` or further down; the search from there finds it.
                if (rows_[place].key != row.key) {
                    const auto found =
                        std::find_if(rows_.begin() + place, rows_.end(),
                                     [&](const Row& shownRow) { return shownRow.key == row.key; });
                    move(static_cast<int>(found - rows_.begin()), place);
                }
                // Runs after the move, so `dataChanged` names the row's final place.
                replaceValues(place, std::move(row.values));
            } else {
                beginInsertRows({}, place, place);
                rows_.insert(rows_.begin() + place, std::move(row));
                endInsertRows();
            }
        }
    }
    // Compared once at the end, so equal numbers of removals and insertions leave `countChanged`
    // silent.
    if (count() != before) {
        Q_EMIT countChanged();
    }
}

// Qt takes the destination as the row to insert before, which for an upward move is simply `to`.
// It refuses a move onto the same place, so `from` must be greater than `to`. The rotation shifts
// the rows between them down by one.
void KeyedListModel::move(int from, int to) {
    // Moving up only: every row above `to` is already in its place.
    beginMoveRows({}, from, from, {}, to);
    std::rotate(rows_.begin() + to, rows_.begin() + from, rows_.begin() + from + 1);
    endMoveRows();
}

void KeyedListModel::replaceValues(int row, QList<QVariant> values) {
    auto& shown = rows_[static_cast<std::size_t>(row)].values;
    QList<int> changed;
    for (qsizetype role = 0; role < values.size(); ++role) {
        if (role >= shown.size() || shown[role] != values[role]) {
            changed.append(Qt::UserRole + static_cast<int>(role));
        }
    }
    // A shorter value list with no differing value still goes on: the empty role list then tells
    // views that any role may have changed.
    if (changed.isEmpty() && values.size() == shown.size()) {
        return;
    }
    shown = std::move(values);
    const auto at = index(row);
    Q_EMIT dataChanged(at, at, changed);
}

int KeyedListModel::indexOf(const QString& key) const {
    const auto found =
        std::find_if(rows_.begin(), rows_.end(), [&](const Row& row) { return row.key == key; });
    return found == rows_.end() ? -1 : static_cast<int>(found - rows_.begin());
}

int KeyedListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : count();
}

// Value n answers to `Qt::UserRole + n`, the numbering `roleNames()` and `replaceValues()` share.
// Built-in roles such as `Qt::DisplayRole` fall below it and give an invalid `QVariant`.
QVariant KeyedListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= count()) {
        return {};
    }
    const auto& values = rows_[static_cast<std::size_t>(index.row())].values;
    const int at = role - Qt::UserRole;
    return at >= 0 && at < values.size() ? values[at] : QVariant();
}

QHash<int, QByteArray> KeyedListModel::roleNames() const {
    QHash<int, QByteArray> names;
    for (qsizetype role = 0; role < roles_.size(); ++role) {
        names.insert(Qt::UserRole + static_cast<int>(role), roles_[role]);
    }
    return names;
}

}  // namespace brimlatch
