/*
 * Lists a host's attachments as checkable rows for QML and turns the checked rows into a download
 * request. The rows are filled once by wire(), which runs only when both the environment and the
 * host are set, either from the whole-at-once constructor or from the setters followed by
 * componentComplete() in QML. The setters tell writeGivenOnce whether the model is already
 * complete or wired. Every check change goes through announceChecks(), which repaints the checked
 * role on all rows and re-announces downloadEnabled. download() hands the checked ids and their
 * known sizes to the host's download.
 */
#include "WorkflowExtension/Components/Comments/Attachments/AttachmentsListViewModel.h"

#include "WorkflowExtension/Components/GivenOnce.h"
#include "WorkflowExtension/Controllers/Environment.h"

using namespace Halvane;

AttachmentsListViewModel::AttachmentsListViewModel(QObject *parent) : QAbstractListModel(parent) {}

AttachmentsListViewModel::AttachmentsListViewModel(Environment *environment, AttachmentsHost *host, QObject *parent)
    : QAbstractListModel(parent), m_environment(environment), m_host(host)
{
    // Completing at once wires the rows, or warns about whichever dependency is missing.
    componentComplete();
}

void AttachmentsListViewModel::componentComplete()
{
    // Set before wire() so that any later setter call tells writeGivenOnce the model is already
    // complete.
    m_complete = true;
    wire();
    // Only the first missing dependency is reported; with both missing, only the environment is
    // named.
    if (!m_environment)
        warnMissingDependency(this, "environment");
    else if (!m_host)
        warnMissingDependency(this, "host");
}

void AttachmentsListViewModel::wire()
{
    // Runs once: m_wired stays true afterwards, so a later call leaves the rows as they were first
    // taken from the host.
    if (m_wired || !m_environment || !m_host)
        return;
    m_wired = true;
    beginResetModel();
    for (const QVFile &file : m_host->attachmentFiles())
        m_items.append(std::make_shared<FileItem>(file));
    endResetModel();
    // downloadEnabled reads the rows, so it is re-announced even though no check changed.
    emit checksChanged();
}

void AttachmentsListViewModel::setEnvironment(Environment *environment)
{
    // bindingsChanged and a wiring attempt follow only an accepted write; wire() itself still
    // waits until both dependencies are present.
    if (writeGivenOnce(this, m_complete || m_wired, m_environment, environment, "environment")) {
        emit bindingsChanged();
        wire();
    }
}

void AttachmentsListViewModel::setHost(AttachmentsHost *host)
{
    if (writeGivenOnce(this, m_complete || m_wired, m_host, host, "host")) {
        emit bindingsChanged();
        wire();
    }
}

int AttachmentsListViewModel::rowCount(const QModelIndex &parent) const
{
    // A flat list: a valid parent has no children.
    return parent.isValid() ? 0 : int(m_items.size());
}

QVariant AttachmentsListViewModel::data(const QModelIndex &index, int role) const
{
    // Invalid or out-of-range indexes and unknown roles yield an empty QVariant.
    if (!index.isValid() || index.row() >= m_items.size())
        return {};
    const FileItem &item = *m_items.at(index.row());
    switch (role) {
    case FileIdRole:
        return item.id();
    case FileNameRole:
        return item.fileName();
    case FileExtentionRole:
        return item.fileExtention();
    case CheckedRole:
        return item.checked;
    default:
        return {};
    }
}

QHash<int, QByteArray> AttachmentsListViewModel::roleNames() const
{
    return {{FileIdRole, "fileId"}, {FileNameRole, "fileName"}, {FileExtentionRole, "fileExtention"},
            {CheckedRole, "checked"}};
}

bool AttachmentsListViewModel::downloadEnabled() const
{
    // True as soon as one row is checked; an empty list gives false.
    return std::any_of(m_items.begin(), m_items.end(), [](const auto &item) { return item->checked; });
}

QStringList AttachmentsListViewModel::checkedIds() const
{
    QStringList ids;
    for (const auto &item : m_items)
        if (item->checked)
            ids.append(item->id());
    return ids;
}

void AttachmentsListViewModel::setChecked(int row, bool checked)
{
    if (row < 0 || row >= m_items.size())
        return;
    // Only the first item with the row's file id changes, which may be an earlier duplicate rather
    // than the row itself; toggle() instead flips every item with that id.
    const QString id = m_items.at(row)->id();
    for (const auto &item : std::as_const(m_items)) {
        if (item->id() == id) {
            item->checked = checked;
            break;
        }
    }
    announceChecks();
}

void AttachmentsListViewModel::toggle(int row)
{
    if (row < 0 || row >= m_items.size())
        return;
    // Each matching item is inverted on its own, so duplicates that disagreed keep disagreeing.
    const QString id = m_items.at(row)->id();
    for (const auto &item : std::as_const(m_items))
        if (item->id() == id)
            item->checked = !item->checked;
    announceChecks();
}

void AttachmentsListViewModel::checkAll(bool checked)
{
    for (const auto &item : std::as_const(m_items))
        item->checked = checked;
    announceChecks();
}

void AttachmentsListViewModel::announceChecks()
{
    // The whole range is signalled because setChecked and toggle may touch rows other than the one
    // tapped; with no rows index(0) would be invalid, so only checksChanged goes out.
    if (!m_items.isEmpty())
        emit dataChanged(index(0), index(int(m_items.size()) - 1), {CheckedRole});
    emit checksChanged();
}

void AttachmentsListViewModel::cancel()
{
    // The host may be gone before its sheet on teardown.
    if (m_host)
        m_host->setShowAttachmentsSheet(false);
}

void AttachmentsListViewModel::download()
{
    // Nothing starts without a checked file or without a host.
    const QStringList ids = checkedIds();
    if (ids.isEmpty() || !m_host)
        return;
    // Each file must arrive with the size its record gives, where it gives one.
    QHash<QString, qint64> sizes;
    // Sizes are given only for checked items whose record has a size of 0 or more, so the size
    // table may hold fewer entries than there are ids.
    for (const auto &item : std::as_const(m_items))
        if (item->checked && item->file.size && *item->file.size >= 0)
            sizes.insert(item->id(), *item->file.size);
    m_host->download().start(m_environment->services(), ids, sizes);
}
