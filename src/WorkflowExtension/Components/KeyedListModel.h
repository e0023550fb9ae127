#pragma once

#include <QAbstractListModel>
#include <QList>
#include <QString>

#include <functional>

// A list model whose rows carry identities (keys). A new list reaches the views as keyed removes,
// moves, inserts and changes, never as a reset, so a row's delegate and whatever state hangs on it
// survive every update in which its key stays. Subclasses keep the rows, give roleNames() and data(),
// and call updateRows() with each new list.
class KeyedListModel : public QAbstractListModel
{
    Q_OBJECT
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex &parent = {}) const override;
    int count() const { return m_count; }

    // The storage edits that go with each announced step; indexes are the current rows'.
    struct RowEdits
    {
        std::function<void(int first, int count)> remove;
        std::function<void(int from, int to)> move; // `to` as QList::move takes it
        std::function<void(int at, int count)> insert; // the next list's rows at..at+count-1
        std::function<bool(int row)> replaceIfChanged; // true when the row's content changed
    };

    // Takes the rows from `oldKeys` to `newKeys` (each list unique), announcing every step.
    void applyKeyedUpdate(const QList<QString> &oldKeys, const QList<QString> &newKeys, const RowEdits &edits);

    // Keys made unique: a key that occurs again gets its occurrence number appended, so repeated
    // identities in a service list still make a valid update.
    static QList<QString> uniqueKeys(QList<QString> keys);

signals:
    void countChanged();

protected:
    // `rows` becomes `next`, keyed by `keyOf(row)`; rows whose key stays are compared with `same`
    // to find changes. Rows are moved one at a time: keep them cheap to move (a pointer, not a
    // large record) when long reorders are expected.
    template <class Row, class KeyOf, class Same = std::equal_to<Row>>
    void updateRows(QList<Row> &rows, const QList<Row> &next, KeyOf keyOf, Same same = {})
    {
        QList<QString> oldKeys, newKeys;
        oldKeys.reserve(rows.size());
        newKeys.reserve(next.size());
        for (const Row &row : rows)
            oldKeys.append(keyOf(row));
        for (const Row &row : next)
            newKeys.append(keyOf(row));
        applyKeyedUpdate(uniqueKeys(std::move(oldKeys)), uniqueKeys(std::move(newKeys)),
                         {[&](int first, int count) { rows.remove(first, count); },
                          [&](int from, int to) { rows.move(from, to); },
                          [&](int at, int count) {
                              rows.insert(at, count, Row());
                              std::copy(next.begin() + at, next.begin() + at + count, rows.begin() + at);
                          },
                          [&](int row) {
                              if (same(rows.at(row), next.at(row)))
                                  return false;
                              rows[row] = next.at(row);
                              return true;
                          }});
    }

private:
    int m_count = 0;
};
