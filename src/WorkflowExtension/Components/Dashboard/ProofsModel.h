#pragma once

#include "WorkflowExtension/Components/KeyedListModel.h"
#include "FilterOptions.h"

#include "Halvane/Models/Proof.h"

#include <QList>
#include <QObject>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <optional>

using ProofLists = QList<QList<Halvane::Proof>>;
// Each folder's proof names in the form searches compare (TextOrder::folded), in list order.
using FoldedNames = QList<QStringList>;

FoldedNames foldedNames(const ProofLists &lists);

// The proofs of one folder that pass the search and the status filter, ordered. A folder id with no
// list gives an empty list. Sorts are stable; missing dates come after every date in both directions.
// The search matches canonically equivalent spellings; `names`, when given, holds foldedNames(lists)
// so that no name is folded again on each search.
QList<Halvane::Proof> filteredAndOrdered(const ProofLists &lists, qint64 folderId, const QString &searchTerm,
                                         const std::optional<Halvane::ProofStatus> &status,
                                         Halvane::ProofOrderingEnum order, bool reverseOrder,
                                         const FoldedNames *names = nullptr);

// A listed proof's record, shared; moved in a list by a plain copy of its bytes.
using ProofRow = std::shared_ptr<const Halvane::Proof>;
Q_DECLARE_TYPEINFO(ProofRow, Q_RELOCATABLE_TYPE);
using ProofRows = QList<ProofRow>;

// Proofs as list rows, one per proof, identified by the proof's id. Its tiles keep their state in
// the grid's tiles model under the proof's id, so a large reorder reaches them as one layout change.
class ProofListModel : public KeyedListModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("owned by ProofsModel")

public:
    enum Role {
        ProofIdRole = Qt::UserRole + 1,
        NameRole,
        StatusRole,
        StatusNameRole,
        FileIdRole,
        FileExtensionRole,
        CommentCountRole,
        CreatedDateRole,
        DueDateRole,
        IsOverdueRole,
        VersionRole,
        WorkflowIdRole,
        CanDownloadRole,
    };

    explicit ProofListModel(QObject *parent = nullptr);

    // The rows' records, copied.
    QList<Halvane::Proof> proofs() const;
    void setProofs(const QList<Halvane::Proof> &proofs);
    // The same with rows: a row the model holds already, by pointer, is known unchanged without
    // comparing its record.
    void setRows(const ProofRows &rows);
    int rowOf(const QString &proofId) const;
    // The record a row shows; `row` must be a row of the model.
    const Halvane::Proof &proofAt(int row) const { return *m_rows.at(row); }

    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

private:
    using Row = ProofRow;

    QList<Row> m_rows;
};

// The dashboard's proofs: each folder's list as last loaded, and the filtered, ordered list that
// the grid shows, which reaches QML as `filtered` (keyed updates, never a reset).
class ProofsModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the dashboard")
    Q_PROPERTY(ProofListModel *filtered READ filtered CONSTANT)

public:
    explicit ProofsModel(QObject *parent = nullptr);

    // Three empty lists at first; index = folder id.
    const ProofLists &proofsLists() const { return m_proofsLists; }
    // Announces proofsListsChanged only when the lists differ by value.
    void setProofsLists(const ProofLists &lists);
    // Replaces the list of one folder; a folder id with no list writes nothing.
    void setProofsList(qint64 folderId, const QList<Halvane::Proof> &proofs);

    QList<Halvane::Proof> filteredProofs() const { return m_filtered->proofs(); }
    // Whether the filtered list has a proof, without making its records.
    bool hasFilteredProofs() const { return m_filtered->rowCount() > 0; }
    // Every assignment is announced, an unchanged list too.
    void setFilteredProofs(const QList<Halvane::Proof> &proofs);

    void filterProofs(const FolderOption &selectedFolder, const QString &searchTerm,
                      const std::optional<Halvane::ProofStatus> &status, Halvane::ProofOrderingEnum order,
                      bool reverseOrder);
    // The same, with the options' current values.
    void filterProofs(const FilterOptions &options);

    ProofListModel *filtered() const { return m_filtered; }

signals:
    void proofsListsChanged();
    void filteredProofsChanged();

private:
    ProofLists m_proofsLists;
    FoldedNames m_foldedNames; // follows m_proofsLists
    QList<ProofRows> m_rowsLists; // follows m_proofsLists
    ProofListModel *m_filtered;
};

// The folder picker's count suffix: " (n)" for the n proofs of the folder's whole list, or the empty
// text when the list is empty or the folder id has no list.
QString proofCountString(const ProofLists &lists, qint64 folderId);
