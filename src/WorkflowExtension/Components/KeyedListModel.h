#pragma once

#include <QAbstractListModel>
#include <QHash>
#include <QList>
#include <QString>

#include <algorithm>
#include <functional>
#include <vector>

// A list model whose rows carry identities (keys). A new list reaches the views as keyed removes,
// reorders, inserts and changes, never as a reset, so a row keeps its persistent index, and its
// delegate whatever state hangs on it, through every update in which its key stays. Subclasses
// keep the rows, give roleNames() and data(), and call updateRows() with each new list.
class KeyedListModel : public QAbstractListModel
{
    Q_OBJECT
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex &parent = {}) const override;
    int count() const { return m_count; }

    // Above this many moving rows, a model whose delegates hold no state of their own announces a
    // reorder as one layout change: a QML view pays for each move more than in proportion (a grid
    // of 2,000 rows: 256 scattered moves 0.7 ms, 1,000 moves 20 ms, a reversal 130 ms), and for
    // a layout change about as much as for 64 moves.
    static constexpr int mostAnnouncedMoves = 64;

signals:
    void countChanged();
    // An update is over: the rows are the new list's, every step announced.
    void rowsUpdated();

protected:
    // The storage edits that go with each announced step; indexes are the current rows'.
    struct RowEdits
    {
        std::function<void(int first, int count)> remove;
        // The rows first..first+count-1 go before the row now at `destination` (as beginMoveRows
        // takes it), or to the end.
        std::function<void(int first, int count, int destination)> move;
        // The rows take a new order at once: row i becomes the row now at from[i].
        std::function<void(const QList<int> &from)> reorder;
        std::function<void(int at, int count)> insert; // the next list's rows at..at+count-1
        std::function<bool(int row)> replaceIfChanged; // true when the row's content changed
        std::function<void(int count)> assign; // rows 0..count-1 take the next list's rows
    };

    // Takes the rows to the ones keyed `newKeys`, announcing every step. A key that occurs again
    // gets its occurrence number appended, so repeated identities in a service list still make a
    // valid update. O(n log n) in the rows, plus what the views do with each announced step.
    void applyKeyedUpdate(QList<QString> newKeys, const RowEdits &edits);

    // Whether the delegates of the rows keep state that belongs to their row (text being typed,
    // an open sheet). They do unless the model says otherwise: every reorder then reaches the
    // views as moves (the rows of one longest run already in order stay, the others move, a block
    // at a time), which carry each delegate along with its row. A model that keeps such state
    // itself, by key, lets a large reorder go as one layout change, in which persistent indexes
    // follow their rows and the views keep their delegates in place and read the rows again. Its
    // rows that come and go do so at the end of the list, around such a layout change: a view
    // then rebinds the delegates it shows instead of building new ones for rows arriving in
    // sight (a search that lets proofs back in), yet persistent indexes still follow their keys.
    void setDelegatesHoldRowState(bool hold) { m_delegatesHoldRowState = hold; }

    // The row of `key`, or -1; in O(1), but only while keysSettled().
    int rowOfKey(const QString &key) const { return m_rowOfKey.value(key) - 1; }
    // False while an update announces the steps in which its rows come, go and move: the rows are
    // then between two lists, and only they say where a key stands.
    bool keysSettled() const { return m_keysSettled; }

    // `rows` becomes `next`, keyed by `keyOf(row)`; rows whose key stays are compared with `same`
    // to find changes, and take the new value either way. This is the only writer of `rows`: the
    // model keeps the keys of the rows it holds. A move shifts the rows between its ends: keep rows
    // cheap to move (a pointer, not a large record) where long reorders are expected.
    template <class Row, class KeyOf, class Same = std::equal_to<Row>>
    void updateRows(QList<Row> &rows, const QList<Row> &next, KeyOf keyOf, Same same = {})
    {
        QList<QString> newKeys;
        newKeys.reserve(next.size());
        for (const Row &row : next)
            newKeys.append(keyOf(row));
        applyKeyedUpdate(std::move(newKeys),
                         {[&](int first, int count) { rows.remove(first, count); },
                          [&](int first, int count, int destination) {
                              const auto begin = rows.begin();
                              if (destination < first)
                                  std::rotate(begin + destination, begin + first, begin + first + count);
                              else
                                  std::rotate(begin + first, begin + first + count, begin + destination);
                          },
                          [&](const QList<int> &from) {
                              QList<Row> reordered;
                              reordered.reserve(rows.size());
                              for (const int row : from)
                                  reordered.append(std::move(rows[row]));
                              rows = std::move(reordered);
                          },
                          [&](int at, int count) {
                              rows.insert(at, count, Row());
                              std::copy(next.begin() + at, next.begin() + at + count, rows.begin() + at);
                          },
                          [&](int row) {
                              const bool changed = !same(rows.at(row), next.at(row));
                              // The same too takes the new value: an older copy of a shared
                              // record goes now, and later updates find the new one by pointer.
                              rows[row] = next.at(row);
                              return changed;
                          },
                          [&](int count) { std::copy(next.begin(), next.begin() + count, rows.begin()); }});
    }

private:
    // Puts the rows, whose places in the next list of `count` rows are `targets` (distinct), in
    // that order.
    void reorder(const QList<int> &targets, int count, const RowEdits &edits);
    void reorderByMoves(const QList<int> &rankAt, const std::vector<bool> &staysAt, const RowEdits &edits);
    void reorderByLayoutChange(const QList<int> &rankAt, const RowEdits &edits);
    void replaceInPlace(QList<QString> newKeys, const QList<int> &targets, QHash<QString, int> fresh,
                        const RowEdits &edits);
    // The row in the next list of each held row, or -1 when it goes; `newKeys` made unique, and
    // in `fresh`, with their rows plus one, the keys that come (or every next key).
    QList<int> matchKeys(QList<QString> &newKeys, QHash<QString, int> &fresh) const;
    // The keys become `newKeys`; `targets` and `fresh` as matchKeys() gave them.
    void rekey(QList<QString> newKeys, const QList<int> &targets, QHash<QString, int> fresh);

    QList<QString> m_keys; // of the rows held, unique
    QHash<QString, int> m_rowOfKey; // key -> row, plus one
    bool m_keysSettled = true;
    int m_count = 0;
    bool m_delegatesHoldRowState = true;
};
