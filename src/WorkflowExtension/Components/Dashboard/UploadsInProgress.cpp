/*
 * Formats the stored upload progress for the footer ring, and mirrors the stored upload records as
 * keyed rows of id and progress, read again whenever the storage cell's value changes.
 */
#include "UploadsInProgress.h"

#include "WorkflowExtension/Extensions/WholePercent.h"

#include <algorithm>
#include <cmath>

QString uploadProgressTooltip(double progress)
{
    const qint64 whole = wholePercent(progress);
    return QStringLiteral("Upload progress ") + QString::number(whole) + u'%';
}

// Non-finite progress shows as 0, and the rest is clamped: 150 gives 100, -5 gives 0, and both
// infinity and NaN give 0.
double uploadRingValue(double progress)
{
    return std::isfinite(progress) ? std::clamp(progress, 0.0, 100.0) : 0.0;
}

UploadsInProgress::UploadsInProgress(Platform::SettingsStore &store, QObject *parent)
    : KeyedListModel(parent), m_storage(QStringLiteral("uploads"), {}, &store)
{
    // Connected before the first read, so any change from construction onwards reloads the rows.
    connect(m_storage.cell(), &Halvane::AppStorageCell::valueChanged, this, &UploadsInProgress::reload);
    reload();
}

void UploadsInProgress::reload()
{
    QList<Row> next;
    for (const Halvane::Upload &upload : m_storage.wrappedValue())
        next.append({upload.id, upload.progress});
    // Rows are keyed by upload id, and Row's == compares both id and progress, so a row whose
    // progress alone moved is no longer equal to its old self.
    updateRows(m_rows, next, [](const Row &row) { return row.id; });
}

QVariant UploadsInProgress::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const Row &row = m_rows.at(index.row());
    switch (role) {
    case UploadIdRole: return row.id;
    case ProgressRole: return row.progress;
    // The ring value and the tooltip are derived from the stored progress on each read; the row
    // holds only the raw progress.
    case RingValueRole: return uploadRingValue(row.progress);
    case TooltipRole: return uploadProgressTooltip(row.progress);
    default: return {};
    }
}

QHash<int, QByteArray> UploadsInProgress::roleNames() const
{
    return {{UploadIdRole, "uploadId"}, {ProgressRole, "progress"}, {RingValueRole, "ringValue"},
            {TooltipRole, "tooltip"}};
}
