/*
 * Keeps each folder's proofs together with their folded names and shared row records, and turns
 * one folder into the grid's filtered, ordered rows. A filter pass first picks positions in the
 * folder's list: it matches the search against the folded names, then applies the status filter,
 * then orders those positions by the chosen key, and only at the end maps them to records.
 * filteredAndOrdered copies those records, while ProofsModel::filterProofs hands the folder's
 * shared rows to ProofListModel. ProofListModel reconciles rows by proof id and treats a row as
 * unchanged when its pointer or its record matches. The three per-folder lists in ProofsModel are
 * only ever replaced together, so a position in one indexes the others.
 */
#include "ProofsModel.h"

#include "WorkflowExtension/Extensions/TextOrder.h"

#include <algorithm>
#include <functional>
#include <numeric>
#include <vector>
#include "Platform/VisibleText.h"

using Halvane::Proof;
using Halvane::ProofOrderingEnum;

namespace {

// Stable sort of the proofs of `list` at `positions` by a key computed once per proof.
// `before(a, b)` is the order of reverseOrder false; `descending` flips it. Proofs without a key
// (nullopt) go last either way.
template <class Key, class Less>
void sortByKey(const QList<Proof> &list, QList<qsizetype> &positions,
               const std::function<std::optional<Key>(const Proof &)> &keyOf, Less before, bool descending)
{
    // Keys are computed once up front, so the comparator never calls keyOf again. Each key's slot
    // matches the proof's place in `positions`.
    std::vector<std::optional<Key>> keys;
    keys.reserve(size_t(positions.size()));
    for (const qsizetype position : std::as_const(positions))
        keys.push_back(keyOf(list.at(position)));
    // Sorts indices into `positions` rather than the positions themselves, so the comparator can
    // look keys up by index. Example, ascending, with positions {4, 7, 9} and keys {30, none, 10}:
    // the ranks become {2, 0, 1}, giving {9, 4, 7}. Descending gives {4, 9, 7}, and the proof
    // without a key stays last.
    std::vector<qsizetype> ranks(size_t(positions.size()));
    std::iota(ranks.begin(), ranks.end(), 0);
    std::stable_sort(ranks.begin(), ranks.end(), [&](qsizetype a, qsizetype b) {
        const auto &ka = keys[size_t(a)], &kb = keys[size_t(b)];
        // A present key comes before a missing one, and two missing keys compare equal, so
        // stable_sort keeps them in their incoming order. `descending` is not applied here, which
        // keeps missing keys last in both directions.
        if (!ka || !kb)
            return ka && !kb;
        return descending ? before(*kb, *ka) : before(*ka, *kb);
    });
    QList<qsizetype> sorted;
    sorted.reserve(positions.size());
    for (const qsizetype rank : ranks)
        sorted.append(positions.at(rank));
    positions = std::move(sorted);
}

bool textBefore(const QString &a, const QString &b)
{
    // A strict less-than over TextOrder::compareCodePoints, in the shape sortByKey needs for
    // `before`.
    return TextOrder::compareCodePoints(a, b) < 0;
}

void order(const QList<Proof> &list, QList<qsizetype> &positions, ProofOrderingEnum order, bool reverse)
{
    using DateKey = std::function<std::optional<qint64>(const Proof &)>;
    using TextKey = std::function<std::optional<QString>(const Proof &)>;
    using NumberKey = std::function<std::optional<qint64>(const Proof &)>;
    // Missing and invalid dates both become nullopt, so they sort after every real date.
    const auto dateOf = [](const std::optional<QDateTime> &date) -> std::optional<qint64> {
        if (!date || !date->isValid())
            return std::nullopt;
        return date->toMSecsSinceEpoch();
    };
    switch (order) {
    // The folder list's own order. Positions arrive ascending, so they are either left as they are
    // or simply reversed, and no key is computed.
    case ProofOrderingEnum::priority:
        if (reverse)
            std::reverse(positions.begin(), positions.end());
        return;
    case ProofOrderingEnum::creation:
        // The parameter `order` hides this function's own name, so the call in filteredPositions
        // must qualify it as ::order.
        sortByKey<qint64>(list, positions, DateKey([&](const Proof &p) { return dateOf(p.createdDate); }), std::less<>(),
                          reverse);
        return;
    case ProofOrderingEnum::due:
        sortByKey<qint64>(list, positions, DateKey([&](const Proof &p) { return dateOf(p.dueDate); }), std::less<>(),
                          reverse);
        return;
    case ProofOrderingEnum::name:
        sortByKey<QString>(list, positions, TextKey([](const Proof &p) { return TextOrder::sortKey(p.name.toLower()); }),
                           textBefore, reverse);
        return;
    // Descending is the default here: reverse false sorts with descending true, so the
    // most-commented proof comes first; reverse gives fewest first.
    case ProofOrderingEnum::nComments: // most first
        sortByKey<qint64>(list, positions, NumberKey([](const Proof &p) { return p.commentCount; }), std::less<>(),
                          !reverse);
        return;
    // The version text is sorted descending by default, comparing the code points of its
    // TextOrder::sortKey.
    case ProofOrderingEnum::nVersions: // descending text
        sortByKey<QString>(list, positions, TextKey([](const Proof &p) { return TextOrder::sortKey(p.version); }),
                           textBefore, !reverse);
        return;
    case ProofOrderingEnum::status:
        // Status sorts by its numeric id, ascending unless reversed.
        sortByKey<qint64>(list, positions, NumberKey([](const Proof &p) { return p.status; }), std::less<>(), reverse);
        return;
    }
}

} // namespace

// Folds every name of every list in list order, so names[f][i] belongs to list f's proof i. An
// empty list gives an empty entry, which keeps the folder ids aligned.
FoldedNames foldedNames(const ProofLists &lists)
{
    FoldedNames names;
    names.reserve(lists.size());
    for (const QList<Proof> &list : lists) {
        QStringList folded;
        folded.reserve(list.size());
        for (const Proof &proof : list)
            folded.append(TextOrder::folded(proof.name));
        names.append(folded);
    }
    return names;
}

namespace {

// The positions in folder `folderId`'s list of the proofs that filteredAndOrdered() keeps, in its
// order; the records themselves are not copied.
QList<qsizetype> filteredPositions(const ProofLists &lists, qint64 folderId, const QString &searchTerm,
                                   const std::optional<Halvane::ProofStatus> &status, ProofOrderingEnum order,
                                   bool reverseOrder, const FoldedNames *names)
{
    // A folder id that is negative or past the last list keeps nothing.
    if (folderId < 0 || folderId >= lists.size())
        return {};
    const QList<Proof> &list = lists.at(folderId);
    // The term is folded only once per call. An empty folded term lets every name through.
    const QString term = TextOrder::folded(searchTerm);
    const bool asciiTerm = TextOrder::isAscii(term);
    // The precomputed names are used only when they exist for this folder and hold one entry per
    // proof. Otherwise containsFolded folds each name during the check.
    const QStringList *folded = names && folderId < names->size() && names->at(folderId).size() == list.size()
                                    ? &names->at(folderId)
                                    : nullptr;
    QList<qsizetype> matches;
    matches.reserve(list.size());
    for (qsizetype i = 0; i < list.size(); ++i) {
        const Proof &proof = list.at(i);
        if (!term.isEmpty()
            && !(folded ? folded->at(i).contains(term) : TextOrder::containsFolded(proof.name, term, asciiTerm)))
            continue;
        // With a status filter, only proofs whose status equals that status's id are kept.
        if (status && proof.status != status->id)
            continue;
        matches.append(i);
    }
    ::order(list, matches, order, reverseOrder);
    return matches;
}

// A row of its own for each proof.
ProofRows rowsOf(const QList<Proof> &proofs)
{
    ProofRows rows;
    rows.reserve(proofs.size());
    // Each record is copied once here; every filtered list that keeps the proof then shares that
    // copy.
    for (const Proof &proof : proofs)
        rows.append(std::make_shared<const Proof>(proof));
    return rows;
}

} // namespace

QList<Proof> filteredAndOrdered(const ProofLists &lists, qint64 folderId, const QString &searchTerm,
                                const std::optional<Halvane::ProofStatus> &status, ProofOrderingEnum order,
                                bool reverseOrder, const FoldedNames *names)
{
    // `positions` is empty whenever folderId has no list, so lists.at(folderId) below is reached
    // only for a valid folder.
    const QList<qsizetype> positions =
        filteredPositions(lists, folderId, searchTerm, status, order, reverseOrder, names);
    QList<Proof> kept;
    kept.reserve(positions.size());
    for (const qsizetype position : positions)
        kept.append(lists.at(folderId).at(position));
    return kept;
}

ProofListModel::ProofListModel(QObject *parent) : KeyedListModel(parent)
{
    setDelegatesHoldRowState(false);
}

void ProofListModel::setProofs(const QList<Proof> &proofs)
{
    // Rows that stay share the record they already hold; only new and changed ones are copied.
    QHash<QString, Row> held;
    // Indexes the current rows by proof id. If two rows share an id, the later one replaces the
    // earlier in the hash.
    held.reserve(m_rows.size());
    for (const Row &row : std::as_const(m_rows))
        held.insert(row->id, row);
    ProofRows next;
    next.reserve(proofs.size());
    for (const Proof &proof : proofs) {
        const Row found = held.value(proof.id);
        // An incoming proof reuses the held record only when the two records are equal; a new or
        // changed proof gets a fresh copy. setRows then sees the reused rows as unchanged by
        // pointer alone.
        next.append(found && *found == proof ? found : std::make_shared<const Proof>(proof));
    }
    setRows(next);
}

void ProofListModel::setRows(const ProofRows &rows)
{
    // Reconciles the old rows with the new ones by proof id. Pointer equality is tested first, so
    // a shared row skips the record comparison.
    updateRows(m_rows, rows, [](const Row &row) { return row->id; },
               [](const Row &a, const Row &b) { return a == b || *a == *b; });
}

QList<Proof> ProofListModel::proofs() const
{
    QList<Proof> records;
    records.reserve(m_rows.size());
    for (const Row &row : m_rows)
        records.append(*row);
    return records;
}

int ProofListModel::rowOf(const QString &proofId) const
{
    // Once the keys are settled, the lookup goes through the key index. Before that, a linear scan
    // returns the first row with that id, or -1 when no row has it.
    if (keysSettled())
        return rowOfKey(proofId);
    for (int i = 0; i < m_rows.size(); ++i)
        if (m_rows.at(i)->id == proofId)
            return i;
    return -1;
}

QVariant ProofListModel::data(const QModelIndex &index, int role) const
{
    // An invalid index, or one with a parent, gives an invalid QVariant.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const Proof &proof = *m_rows.at(index.row());
    // An empty optional becomes an invalid QVariant rather than a default value; for example, a
    // proof with no due date has no dueDate.
    const auto optional = [](const auto &value) { return value ? QVariant(*value) : QVariant(); };
    switch (role) {
    case ProofIdRole: return proof.id;
    // The shown name passes through Platform::visibleText, while the search works on the folded
    // proof.name.
    case NameRole: return Platform::visibleText(proof.name);
    case StatusRole: return proof.status;
    case StatusNameRole: return proof.statusName();
    case FileIdRole: return optional(proof.fileId);
    case FileExtensionRole: return proof.fileExtension;
    case CommentCountRole: return proof.commentCount;
    case CreatedDateRole: return optional(proof.createdDate);
    case DueDateRole: return optional(proof.dueDate);
    case IsOverdueRole: return proof.isOverdue;
    case VersionRole: return proof.version;
    case WorkflowIdRole: return optional(proof.workflowId);
    case CanDownloadRole: return proof.canDownload;
    default: return {};
    }
}

QHash<int, QByteArray> ProofListModel::roleNames() const
{
    return {
        {ProofIdRole, "proofId"},       {NameRole, "name"},
        {StatusRole, "status"},         {StatusNameRole, "statusName"},
        {FileIdRole, "fileId"},         {FileExtensionRole, "fileExtension"},
        {CommentCountRole, "commentCount"}, {CreatedDateRole, "createdDate"},
        {DueDateRole, "dueDate"},       {IsOverdueRole, "isOverdue"},
        {VersionRole, "version"},       {WorkflowIdRole, "workflowId"},
        {CanDownloadRole, "canDownload"},
    };
}

// Three folders from the start, ids 0 to 2, with the folded names and rows sized to match.
ProofsModel::ProofsModel(QObject *parent)
    : QObject(parent), m_proofsLists(3), m_foldedNames(3), m_rowsLists(3), m_filtered(new ProofListModel(this))
{
}

void ProofsModel::setProofsLists(const ProofLists &lists)
{
    // Lists that are equal by value change nothing: there is no rebuild of names or rows and no
    // signal.
    if (lists == m_proofsLists)
        return;
    m_proofsLists = lists;
    m_foldedNames = foldedNames(m_proofsLists);
    // Every row here is a new record, so the grid's next filter pass compares its rows by value
    // rather than by pointer.
    m_rowsLists.clear();
    for (const QList<Proof> &list : std::as_const(m_proofsLists))
        m_rowsLists.append(rowsOf(list));
    emit proofsListsChanged();
}

void ProofsModel::setProofsList(qint64 folderId, const QList<Proof> &proofs)
{
    // A folder id outside the lists, or an equal list, writes nothing and announces nothing.
    if (folderId < 0 || folderId >= m_proofsLists.size() || m_proofsLists.at(folderId) == proofs)
        return;
    m_proofsLists[folderId] = proofs;
    // Wraps the single list so that foldedNames can be reused; the result's only entry holds this
    // folder's names.
    m_foldedNames[folderId] = foldedNames({proofs}).constFirst();
    m_rowsLists[folderId] = rowsOf(proofs);
    emit proofsListsChanged();
}

void ProofsModel::setFilteredProofs(const QList<Proof> &proofs)
{
    // Announced even when setProofs changes no row.
    m_filtered->setProofs(proofs);
    emit filteredProofsChanged();
}

void ProofsModel::filterProofs(const FolderOption &selectedFolder, const QString &searchTerm,
                               const std::optional<Halvane::ProofStatus> &status, ProofOrderingEnum order,
                               bool reverseOrder)
{
    // The kept proofs' shared rows, not copies of their records: a row the grid holds already is
    // then known by its pointer, and a keystroke copies no record.
    const QList<qsizetype> positions =
        filteredPositions(m_proofsLists, selectedFolder.id, searchTerm, status, order, reverseOrder, &m_foldedNames);
    // The positions index the folder's rows as well as its proofs, because both are rebuilt
    // together. An unknown folder id gives no positions, so m_rowsLists.at is never reached with
    // it.
    ProofRows rows;
    rows.reserve(positions.size());
    for (const qsizetype position : positions)
        rows.append(m_rowsLists.at(selectedFolder.id).at(position));
    m_filtered->setRows(rows);
    emit filteredProofsChanged();
}

void ProofsModel::filterProofs(const FilterOptions &options)
{
    filterProofs(options.selectedFolder(), options.searchText(), options.status(), options.order(),
                 options.reverseOrder());
}

QString proofCountString(const ProofLists &lists, qint64 folderId)
{
    // Example: folder 1 with 12 proofs gives " (12)". The count covers the whole list, before any
    // filter.
    if (folderId < 0 || folderId >= lists.size() || lists.at(folderId).isEmpty())
        return {};
    return QStringLiteral(" (") + QString::number(lists.at(folderId).size()) + u')';
}
