/*
 * Holds the dashboard's filter state and turns it into one trigger text, so a listener can watch a
 * single signal instead of five. Each setter compares the new value with the old one before
 * writing, then calls announce. Announce emits the field's own signal, and emits triggerChanged
 * only when the recomputed text differs from the stored one. The folder list and the order case
 * names are fixed tables, shared by the picker and by the trigger.
 */
#include "FilterOptions.h"

#include <QHashFunctions>

using Halvane::ProofOrderingEnum;

size_t qHash(const FolderOption &option, size_t seed) noexcept
{
    return ::qHash(option.id, seed);
}

const QList<FolderOption> &folderOptions()
{
    // A function-local static: it is built on the first call, and every caller then gets a
    // reference to the same list, so picker indexes and folder ids stay in line.
    static const QList<FolderOption> options{
        {0, QStringLiteral("Inbox")},
        {1, QStringLiteral("Outbox")},
        {2, QStringLiteral("Sent")},
    };
    return options;
}

QString caseName(ProofOrderingEnum order)
{
    switch (order) {
    case ProofOrderingEnum::priority: return QStringLiteral("priority");
    case ProofOrderingEnum::creation: return QStringLiteral("creation");
    case ProofOrderingEnum::due: return QStringLiteral("due");
    case ProofOrderingEnum::name: return QStringLiteral("name");
    case ProofOrderingEnum::nComments: return QStringLiteral("nComments");
    case ProofOrderingEnum::nVersions: return QStringLiteral("nVersions");
    case ProofOrderingEnum::status: return QStringLiteral("status");
    }
    // Reached only for a value outside the listed cases; the trigger then has an empty order
    // segment.
    return {};
}

// The stored trigger starts as the text of the default fields, so the first real change is
// compared against it and no triggerChanged is emitted at construction.
FilterOptions::FilterOptions(QObject *parent) : QObject(parent), m_trigger(trigger()) {}

void FilterOptions::setSelectedFolder(const FolderOption &folder)
{
    if (folder == m_selectedFolder)
        return;
    m_selectedFolder = folder;
    announce(&FilterOptions::selectedFolderChanged);
}

void FilterOptions::selectFolder(qint64 id)
{
    // The loop has no break, so every option with a matching id is set in turn; with the three
    // distinct ids, only one matches.
    for (const FolderOption &folder : folderOptions())
        if (folder.id == id)
            setSelectedFolder(folder);
}

void FilterOptions::setSearchText(const QString &text)
{
    if (text == m_searchText)
        return;
    m_searchText = text;
    announce(&FilterOptions::searchTextChanged);
}

void FilterOptions::setStatus(const std::optional<Halvane::ProofStatus> &status)
{
    if (status == m_status)
        return;
    m_status = status;
    announce(&FilterOptions::statusChanged);
}

void FilterOptions::setOrder(ProofOrderingEnum order)
{
    if (order == m_order)
        return;
    m_order = order;
    announce(&FilterOptions::orderChanged);
}

void FilterOptions::setReverseOrder(bool reverse)
{
    if (reverse == m_reverseOrder)
        return;
    m_reverseOrder = reverse;
    announce(&FilterOptions::reverseOrderChanged);
}

QString FilterOptions::trigger() const
{
    const QChar dash(u'-');
    // Example: folder 1, search "abc", order due, reversed and no status give "1-abc-due-true--1".
    return QString::number(m_selectedFolder.id) + dash + m_searchText + dash + caseName(m_order) + dash +
           (m_reverseOrder ? QStringLiteral("true") : QStringLiteral("false")) + dash +
           QString::number(m_status ? m_status->id : -1);
}

bool operator==(const FilterOptions &a, const FilterOptions &b)
{
    // Compares the chosen fields but not the stored trigger text, so two options with the same
    // choices are equal whatever each one last announced.
    return a.m_selectedFolder == b.m_selectedFolder && a.m_searchText == b.m_searchText &&
           a.m_status == b.m_status && a.m_order == b.m_order && a.m_reverseOrder == b.m_reverseOrder;
}

// The field's own signal first, then the trigger's when its text moved: a change of the folder's
// name alone leaves the trigger as it was.
void FilterOptions::announce(void (FilterOptions::*changed)())
{
    emit(this->*changed)();
    const QString next = trigger();
    // m_trigger is updated before the emit, so a slot that reads trigger() or makes another change
    // sees the new text and doesn't announce it again.
    if (next != m_trigger) {
        m_trigger = next;
        emit triggerChanged();
    }
}
