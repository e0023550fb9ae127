#include "KeyedListModel.h"

#include <QHash>

#include <algorithm>
#include <ranges>
#include <vector>

namespace {

// Positions (into `values`) of one longest strictly increasing subsequence.
std::vector<bool> longestIncreasingRun(const QList<int> &values)
{
    std::vector<int> tails;    // tails[k]: position of the smallest tail of a run of length k+1
    std::vector<int> previous(size_t(values.size()), -1);
    for (int i = 0; i < values.size(); ++i) {
        const auto at = std::lower_bound(tails.begin(), tails.end(), values.at(i),
                                         [&](int position, int value) { return values.at(position) < value; });
        if (at != tails.begin())
            previous[size_t(i)] = *(at - 1);
        if (at == tails.end())
            tails.push_back(i);
        else
            *at = i;
    }
    std::vector<bool> kept(size_t(values.size()), false);
    for (int i = tails.empty() ? -1 : tails.back(); i >= 0; i = previous[size_t(i)])
        kept[size_t(i)] = true;
    return kept;
}

// Which of a line of slots are taken, with the count of taken slots before any slot in O(log n).
class TakenSlots
{
public:
    explicit TakenSlots(int count) : m_tree(size_t(count) + 1, 0) {}

    void add(int slot, int delta)
    {
        for (size_t i = size_t(slot) + 1; i < m_tree.size(); i += i & (~i + 1))
            m_tree[i] += delta;
    }
    int before(int slot) const
    {
        int taken = 0;
        for (size_t i = size_t(slot); i > 0; i -= i & (~i + 1))
            taken += m_tree[i];
        return taken;
    }

private:
    std::vector<int> m_tree;
};

} // namespace

int KeyedListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_count;
}

QList<int> KeyedListModel::matchKeys(QList<QString> &newKeys, QHash<QString, int> &fresh) const
{
    QList<int> targets(m_keys.size(), -1);
    QHash<QString, int> repeats;
    // A key's later occurrences get their occurrence number appended.
    const auto makeUnique = [&repeats](QString &key) { key += QChar(u'\0') + QString::number(++repeats[key]); };
    // A list of another length is hashed whole (its table then serves as the next one): rows come
    // or go, and a table of those alone would be rehashed as it grows.
    if (newKeys.size() != m_keys.size()) {
        fresh.reserve(newKeys.size());
        for (int i = 0; i < newKeys.size(); ++i) {
            int &row = fresh[newKeys.at(i)];
            if (row == 0) {
                row = i + 1;
                continue;
            }
            QString &key = newKeys[i];
            makeUnique(key);
            fresh.insert(key, i + 1);
        }
        for (int i = 0; i < m_keys.size(); ++i)
            targets[i] = fresh.value(m_keys.at(i)) - 1;
        return targets;
    }
    // A list of the same length is most likely the held rows in another order: the held keys'
    // table answers where each next key stands now, and only keys that come or repeat are hashed
    // into a table of their own.
    for (int i = 0; i < newKeys.size(); ++i) {
        QString &key = newKeys[i];
        int held = m_rowOfKey.value(key) - 1;
        bool repeated = false;
        if (held >= 0) {
            repeated = targets.at(held) >= 0;
        } else {
            if (fresh.isEmpty()) // at most the keys still to come; sized once, never rehashed
                fresh.reserve(newKeys.size() - i);
            int &row = fresh[key];
            repeated = row != 0;
            if (!repeated)
                row = i + 1;
        }
        if (repeated) {
            makeUnique(key);
            held = m_rowOfKey.value(key) - 1;
            if (held >= 0 && targets.at(held) >= 0)
                held = -1;
            if (held < 0)
                fresh.insert(key, i + 1);
        }
        if (held >= 0)
            targets[held] = i;
    }
    return targets;
}

void KeyedListModel::rekey(QList<QString> newKeys, const QList<int> &targets, QHash<QString, int> fresh)
{
    if (fresh.size() == newKeys.size()) { // every key is in it
        m_rowOfKey = std::move(fresh);
    } else if (2 * targets.count(-1) >= targets.size()) {
        // Most held keys go: the kept ones join the table of those that come.
        fresh.reserve(newKeys.size());
        for (const int target : targets)
            if (target >= 0)
                fresh.insert(newKeys.at(target), target + 1);
        m_rowOfKey = std::move(fresh);
    } else {
        // Kept keys take their new rows in place, without hashing kept ones; gone ones leave
        // after the walk: an erase shifts later entries back, and one from the table's start can
        // land past the walk, to be seen again and given a second, wrong row.
        QList<QString> gone;
        for (auto it = m_rowOfKey.begin(); it != m_rowOfKey.end(); ++it) {
            const int target = targets.at(it.value() - 1);
            if (target < 0)
                gone.append(it.key());
            else
                it.value() = target + 1;
        }
        for (const QString &key : std::as_const(gone))
            m_rowOfKey.remove(key);
        m_rowOfKey.reserve(newKeys.size());
        for (auto it = fresh.cbegin(); it != fresh.cend(); ++it)
            m_rowOfKey.insert(it.key(), it.value());
    }
    m_keys = std::move(newKeys);
}

void KeyedListModel::applyKeyedUpdate(QList<QString> newKeys, const RowEdits &edits)
{
    const int countBefore = m_count;
    QHash<QString, int> fresh; // keys that come (or all): key -> row in the new list, plus one
    QList<int> targets = matchKeys(newKeys, fresh); // row in the new list of each current row, -1 when it goes
    const QList<int> newRowOf = targets;
    const qsizetype staying = targets.size() - targets.count(-1);
    const QList<QString> &oldKeys = m_keys;
    const bool rowsComeOrGo = staying < oldKeys.size() || staying < newKeys.size();
    if (!m_delegatesHoldRowState && rowsComeOrGo && !oldKeys.isEmpty() && !newKeys.isEmpty()) {
        replaceInPlace(std::move(newKeys), newRowOf, std::move(fresh), edits);
        if (m_count != countBefore)
            emit countChanged();
        emit rowsUpdated();
        return;
    }

    m_keysSettled = false;

    // 1. Removes, from the end so earlier indexes stay valid; runs of gone rows go in one step.
    for (int i = int(targets.size()) - 1; i >= 0;) {
        if (targets.at(i) >= 0) {
            --i;
            continue;
        }
        int first = i;
        while (first > 0 && targets.at(first - 1) < 0)
            --first;
        beginRemoveRows({}, first, i);
        edits.remove(first, i - first + 1);
        m_count -= i - first + 1;
        endRemoveRows();
        i = first - 1;
    }
    targets.removeAll(-1);

    // 2. The remaining rows take their order in the new list.
    reorder(targets, int(newKeys.size()), edits);

    // 3. Inserts: the remaining rows are now in new-list order; fill the gaps, a run at a time.
    std::vector<bool> isNew(size_t(newKeys.size()), true);
    for (const int kept : std::as_const(targets))
        isNew[size_t(kept)] = false;
    for (int i = 0; i < newKeys.size();) {
        if (!isNew[size_t(i)]) {
            ++i;
            continue;
        }
        int end = i + 1;
        while (end < newKeys.size() && isNew[size_t(end)])
            ++end;
        beginInsertRows({}, i, end - 1);
        edits.insert(i, end - i);
        m_count += end - i;
        endInsertRows();
        i = end;
    }

    // 4. Changes: rows whose key stayed but whose content differs, a run at a time.
    for (int i = 0; i < newKeys.size();) {
        if (!edits.replaceIfChanged(i)) {
            ++i;
            continue;
        }
        int end = i + 1;
        while (end < newKeys.size() && edits.replaceIfChanged(end))
            ++end;
        emit dataChanged(index(i), index(end - 1));
        i = end;
    }

    rekey(std::move(newKeys), newRowOf, std::move(fresh));
    m_keysSettled = true;
    if (m_count != countBefore)
        emit countChanged();
    emit rowsUpdated();
}

// Rows to come are added at the end, then every row takes its place in the new list at once (a
// layout change: persistent indexes follow their keys, those of gone keys become invalid), then
// the rows left over at the end go.
void KeyedListModel::replaceInPlace(QList<QString> newKeys, const QList<int> &targets, QHash<QString, int> fresh,
                                    const RowEdits &edits)
{
    const int count = int(newKeys.size());
    const int held = m_count;
    if (count > held) {
        m_keysSettled = false;
        beginInsertRows({}, held, count - 1);
        edits.insert(held, count - held);
        m_count = count;
        endInsertRows();
    }

    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    const QModelIndexList before = persistentIndexList();
    QModelIndexList after;
    after.reserve(before.size());
    for (const QModelIndex &index : before) {
        // A row added at the end above already stands where its key belongs.
        const int row = index.row() < held ? targets.at(index.row()) : index.row();
        after.append(row >= 0 ? this->index(row) : QModelIndex());
    }
    changePersistentIndexList(before, after);
    edits.assign(std::min(count, held));
    rekey(std::move(newKeys), targets, std::move(fresh));
    m_keysSettled = true;
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);

    if (count < held) {
        beginRemoveRows({}, count, held - 1);
        edits.remove(count, held - count);
        m_count = count;
        endRemoveRows();
    }
}

void KeyedListModel::reorder(const QList<int> &targets, int count, const RowEdits &edits)
{
    if (std::is_sorted(targets.cbegin(), targets.cend()))
        return;
    // Each row's rank: its place among these rows in the new list.
    std::vector<int> rankOfTarget(size_t(count), -1);
    for (const int row : targets)
        rankOfTarget[size_t(row)] = 0;
    for (int row = 0, rank = 0; row < count; ++row)
        if (rankOfTarget[size_t(row)] == 0)
            rankOfTarget[size_t(row)] = rank++;
    QList<int> rankAt(targets.size());
    for (qsizetype row = 0; row < targets.size(); ++row)
        rankAt[row] = rankOfTarget[size_t(targets.at(row))];

    const std::vector<bool> stays = longestIncreasingRun(rankAt);
    if (!m_delegatesHoldRowState && std::count(stays.cbegin(), stays.cend(), false) > mostAnnouncedMoves)
        reorderByLayoutChange(rankAt, edits);
    else
        reorderByMoves(rankAt, stays, edits);
}

// The rows of one longest run already in order (`staysAt`) stay where they are. The others are
// taken in rank order, each put right after the row ranked before it (the first at the top); rows
// of consecutive ranks that stand together go as one block.
//
// Where a row stands while others move is counted on a line of slots that holds the rows in their
// current order at every step. The stays divide it into gaps (one before the first stay, one
// after each); a gap holds its stay's slot, then one slot per moving row that ends in the gap
// (in rank order: where it goes), then one per moving row that starts in it (in row order).
void KeyedListModel::reorderByMoves(const QList<int> &rankAt, const std::vector<bool> &staysAt,
                                    const RowEdits &edits)
{
    const size_t rows = size_t(rankAt.size());
    std::vector<bool> stays(rows); // by rank, as are the lists below
    std::vector<size_t> startGap(rows), endGap(rows);
    size_t gaps = 1;
    for (size_t row = 0; row < rows; ++row) {
        const size_t rank = size_t(rankAt.at(qsizetype(row)));
        stays[rank] = staysAt[row];
        gaps += stays[rank] ? 1 : 0;
        startGap[rank] = gaps - 1;
    }
    std::vector<int> arriving(gaps, 0), leaving(gaps, 0);
    for (size_t rank = 0, gap = 0; rank < rows; ++rank) {
        if (stays[rank]) {
            ++gap;
            continue;
        }
        endGap[rank] = gap;
        ++arriving[gap];
        ++leaving[startGap[rank]];
    }
    std::vector<int> firstSlot(gaps);
    int slotCount = 0;
    for (size_t gap = 0; gap < gaps; ++gap) {
        firstSlot[gap] = slotCount;
        slotCount += (gap > 0 ? 1 : 0) + arriving[gap] + leaving[gap];
    }
    std::vector<int> slot(rows), goal(rows);
    std::vector<int> arrived(gaps, 0), left(gaps, 0);
    for (size_t rank = 0; rank < rows; ++rank)
        if (!stays[rank])
            goal[rank] = firstSlot[endGap[rank]] + (endGap[rank] > 0 ? 1 : 0) + arrived[endGap[rank]]++;
    TakenSlots taken(slotCount);
    for (size_t row = 0; row < rows; ++row) {
        const size_t rank = size_t(rankAt.at(qsizetype(row)));
        const size_t gap = startGap[rank];
        slot[rank] = stays[rank] ? firstSlot[gap] : firstSlot[gap] + (gap > 0 ? 1 : 0) + arriving[gap] + left[gap]++;
        taken.add(slot[rank], 1);
    }

    for (size_t rank = 0; rank < rows;) {
        if (stays[rank]) {
            ++rank;
            continue;
        }
        const int from = taken.before(slot[rank]);
        int length = 1;
        while (rank + size_t(length) < rows && !stays[rank + size_t(length)]
               && taken.before(slot[rank + size_t(length)]) == from + length)
            ++length;
        const int destination = rank == 0 ? 0 : taken.before(slot[rank - 1]) + 1;
        if (destination != from && destination != from + length) {
            beginMoveRows({}, from, from + length - 1, {}, destination);
            edits.move(from, length, destination);
            endMoveRows();
        }
        for (const size_t moved : std::views::iota(rank, rank + size_t(length))) {
            taken.add(slot[moved], -1);
            slot[moved] = goal[moved];
            taken.add(slot[moved], 1);
        }
        rank += size_t(length);
    }
}

void KeyedListModel::reorderByLayoutChange(const QList<int> &rankAt, const RowEdits &edits)
{
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    const QModelIndexList before = persistentIndexList();
    QModelIndexList after;
    after.reserve(before.size());
    for (const QModelIndex &held : before)
        after.append(index(rankAt.at(held.row())));
    changePersistentIndexList(before, after);
    QList<int> from(rankAt.size());
    for (int row = 0; row < rankAt.size(); ++row)
        from[rankAt.at(row)] = row;
    edits.reorder(from);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}
