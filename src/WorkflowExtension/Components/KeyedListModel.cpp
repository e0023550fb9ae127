#include "KeyedListModel.h"

#include <QHash>

#include <algorithm>
#include <vector>

namespace {

// Positions (into `values`) of one longest strictly increasing subsequence.
std::vector<bool> longestIncreasingRun(const QList<int> &values)
{
    QList<int> tails;         // tails[k]: position of the smallest tail of a run of length k+1
    QList<int> previous(values.size(), -1);
    for (int i = 0; i < values.size(); ++i) {
        const auto at = std::lower_bound(tails.begin(), tails.end(), values.at(i),
                                         [&](int position, int value) { return values.at(position) < value; });
        if (at != tails.begin())
            previous[i] = *(at - 1);
        if (at == tails.end())
            tails.append(i);
        else
            *at = i;
    }
    std::vector<bool> kept(size_t(values.size()), false);
    for (int i = tails.isEmpty() ? -1 : tails.last(); i >= 0; i = previous.at(i))
        kept[size_t(i)] = true;
    return kept;
}

} // namespace

int KeyedListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_count;
}

QList<QString> KeyedListModel::uniqueKeys(QList<QString> keys)
{
    QHash<QString, int> seen;
    seen.reserve(keys.size());
    for (QString &key : keys) {
        const int occurrence = seen[key]++;
        if (occurrence > 0)
            key += QChar(u'\0') + QString::number(occurrence);
    }
    return keys;
}

void KeyedListModel::applyKeyedUpdate(const QList<QString> &oldKeys, const QList<QString> &newKeys,
                                      const RowEdits &edits)
{
    const int countBefore = m_count;
    QHash<QString, int> target; // key -> row in the new list
    target.reserve(newKeys.size());
    for (int i = 0; i < newKeys.size(); ++i)
        target.insert(newKeys.at(i), i);

    // 1. Removes, from the end so earlier indexes stay valid; runs of gone rows go in one step.
    QList<int> order; // target row of each remaining row, in current order
    order.reserve(oldKeys.size());
    for (int i = oldKeys.size() - 1; i >= 0;) {
        if (const auto found = target.constFind(oldKeys.at(i)); found != target.cend()) {
            order.prepend(*found);
            --i;
            continue;
        }
        int first = i;
        while (first > 0 && !target.contains(oldKeys.at(first - 1)))
            --first;
        beginRemoveRows({}, first, i);
        edits.remove(first, i - first + 1);
        m_count -= i - first + 1;
        endRemoveRows();
        i = first - 1;
    }

    // 2. Moves: the rows of one longest run already in order stay; each other row moves to just
    //    after the row that precedes it in the new list, taken in new-list order.
    const std::vector<bool> stays = longestIncreasingRun(order);
    std::vector<bool> moves(size_t(newKeys.size()), false); // by target row
    for (int i = 0; i < order.size(); ++i)
        moves[size_t(order.at(i))] = !stays[size_t(i)];
    QList<int> sortedTargets(order);
    std::sort(sortedTargets.begin(), sortedTargets.end());
    QList<int> movers;
    for (const int wanted : std::as_const(sortedTargets))
        if (moves[size_t(wanted)])
            movers.append(wanted);
    for (const int wanted : std::as_const(movers)) {
        const int from = int(order.indexOf(wanted));
        const int rank = int(std::lower_bound(sortedTargets.cbegin(), sortedTargets.cend(), wanted) -
                             sortedTargets.cbegin());
        const int destination = rank == 0 ? 0 : int(order.indexOf(sortedTargets.at(rank - 1))) + 1;
        if (destination == from || destination == from + 1)
            continue;
        const int to = from < destination ? destination - 1 : destination;
        beginMoveRows({}, from, from, {}, destination);
        edits.move(from, to);
        order.move(from, to);
        endMoveRows();
    }

    // 3. Inserts: the remaining rows are now in new-list order; fill the gaps, a run at a time.
    std::vector<bool> isNew(size_t(newKeys.size()), true);
    for (const int kept : std::as_const(order))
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

    if (m_count != countBefore)
        emit countChanged();
}
