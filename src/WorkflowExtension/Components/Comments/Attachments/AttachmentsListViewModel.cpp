#include "WorkflowExtension/Components/Comments/Attachments/AttachmentsListViewModel.h"

#include "WorkflowExtension/Controllers/Environment.h"
#include "WorkflowExtension/Controllers/ExtensionServices.h"

#include "Halvane/Extensions/NSAlert.h"
#include "Halvane/ProofService.h"
#include "Platform/Workspace.h"

#include <cmath>
#include <limits>

using namespace Halvane;

namespace AttachmentsRules {

std::optional<qint64> overallProgress(double percent, int completed, int fileCount)
{
    if (fileCount <= 0 || !std::isfinite(percent))
        return std::nullopt;
    const double whole = std::floor(percent);
    // Far beyond any percentage, and safely inside the integer range with the completed files added.
    constexpr double limit = double(std::numeric_limits<qint64>::max() / 4);
    if (whole > limit || whole < -limit)
        return std::nullopt;
    return (qint64(whole) + qint64(completed) * 100) / fileCount;
}

} // namespace AttachmentsRules

struct AttachmentsDownload::Press
{
    quint64 serial = 0;
    int fileCount = 0;
    int completed = 0;
    qint64 highest = 0;
    bool ended = false;
};

AttachmentsDownload::AttachmentsDownload(QObject *host) : QObject(host), m_host(host) {}

AttachmentsDownload *AttachmentsDownload::of(QObject *host)
{
    if (!host)
        return nullptr;
    if (const auto existing = host->findChild<AttachmentsDownload *>(QString(), Qt::FindDirectChildrenOnly))
        return existing;
    return new AttachmentsDownload(host);
}

bool AttachmentsDownload::isCurrent(const Press &press) const
{
    return !press.ended && press.serial == m_presses && m_host;
}

void AttachmentsDownload::end(Press &press)
{
    press.ended = true;
    press.completed = 0;
    m_host->setProperty("downloadProgress", QVariant());
    m_host->setProperty("isDownloadingAttachments", false);
}

void AttachmentsDownload::start(const ExtensionServices &services, const QStringList &fileIds)
{
    if (!m_host)
        return;
    const auto press = std::make_shared<Press>();
    press->serial = ++m_presses;
    press->fileCount = int(fileIds.size());
    m_host->setProperty("isDownloadingAttachments", true);

    Platform::Workspace *workspace = &services.workspace;
    Platform::AlertPresenter *alerts = &services.alerts;
    Platform::SettingsStore *defaults = &services.standardDefaults;
    services.proofService.prepareDownload(
        this, fileIds,
        [this, press] {
            if (isCurrent(*press))
                m_host->setProperty("showAttachmentsSheet", false);
        },
        [this, press](double percent) {
            if (!isCurrent(*press))
                return;
            const auto overall = AttachmentsRules::overallProgress(percent, press->completed, press->fileCount);
            if (!overall)
                return;
            press->highest = std::max(press->highest, *overall);
            m_host->setProperty("downloadProgress", double(press->highest));
        },
        [this, press, workspace](const QUrl &folder) {
            if (!isCurrent(*press))
                return;
            if (++press->completed == press->fileCount) {
                end(*press);
                workspace->open(folder);
            }
        },
        [this, press, alerts, defaults](const Error &error) {
            if (isCurrent(*press))
                end(*press);
            else
                press->ended = true;
            NSAlert::showAlert(QStringLiteral("Error"), QStringLiteral("Download failed: ") + error.description(),
                               NSAlert::Style::warning, QStringLiteral("OK"), std::nullopt, {}, false, std::nullopt,
                               *alerts, defaults);
        },
        [this, press] {
            if (isCurrent(*press))
                end(*press);
        });
}

AttachmentsListViewModel::AttachmentsListViewModel(QObject *parent) : QAbstractListModel(parent) {}

void AttachmentsListViewModel::setEnvironment(Environment *environment)
{
    if (m_environment == environment)
        return;
    m_environment = environment;
    emit bindingsChanged();
}

void AttachmentsListViewModel::setHost(QObject *host)
{
    if (m_host == host)
        return;
    m_host = host;
    setAttachments(host ? host->property("attachments").value<QList<QVFile>>() : QList<QVFile>());
    emit bindingsChanged();
}

void AttachmentsListViewModel::setAttachments(const QList<QVFile> &attachments)
{
    beginResetModel();
    m_items.clear();
    for (const QVFile &file : attachments)
        m_items.append(std::make_shared<FileItem>(file));
    endResetModel();
    emit checksChanged();
}

int AttachmentsListViewModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_items.size());
}

QVariant AttachmentsListViewModel::data(const QModelIndex &index, int role) const
{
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
    if (!m_items.isEmpty())
        emit dataChanged(index(0), index(int(m_items.size()) - 1), {CheckedRole});
    emit checksChanged();
}

void AttachmentsListViewModel::cancel()
{
    if (m_host)
        m_host->setProperty("showAttachmentsSheet", false);
}

void AttachmentsListViewModel::download()
{
    const QStringList ids = checkedIds();
    if (ids.isEmpty() || !m_environment)
        return;
    if (const auto download = AttachmentsDownload::of(m_host))
        download->start(m_environment->services(), ids);
}
