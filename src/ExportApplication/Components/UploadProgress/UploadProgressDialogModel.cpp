/*
 * Keeps one row per upload and fills them from "progress" notifications. appear() adds the first
 * upload's row once and only then starts observing. From then on, handleProgress adds a row when
 * it sees an unknown id flagged "new", and rewrites the row of a known id. Each change bumps
 * m_revision and emits rowsChanged, which drives the window's fitting. The destructor stops
 * observing.
 */
#include "ExportApplication/Components/UploadProgress/UploadProgressDialogModel.h"

#include "Platform/NotificationCenter.h"

#include <cmath>
#include <limits>
#include "Halvane/FileNames.h"

namespace {

// Takes a value only when its type matches T exactly. For example, "new" sent as the int 1 does
// not count as a bool, so it reads as false.
template <class T>
T entry(const QVariantMap &userInfo, const QString &key, T fallback)
{
    const QVariant value = userInfo.value(key);
    return value.metaType() == QMetaType::fromType<T>() ? value.value<T>() : fallback;
}

// Accepts any numeric type. Anything else, such as the string "50" or a missing key, reads as 0.
double number(const QVariantMap &userInfo, const QString &key)
{
    const QVariant value = userInfo.value(key);
    switch (value.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        return value.toDouble();
    default:
        return 0;
    }
}

} // namespace

// For example, 99.7 truncates to "99%", and -0.5 shows "0%". A row marked done shows "Done"
// whatever its progress.
QString progressText(const UploadFileProgression &row)
{
    if (row.done)
        return QStringLiteral("Done");
    // Not a number shows 0; beyond the 64-bit range shows the range's end.
    const double whole = std::trunc(row.progress);
    qint64 percent = 0;
    if (whole >= 9223372036854775807.0)
        percent = std::numeric_limits<qint64>::max();
    else if (whole <= -9223372036854775808.0)
        percent = std::numeric_limits<qint64>::min();
    else if (!std::isnan(whole))
        percent = static_cast<qint64>(whole);
    return QString::number(percent) + u'%';
}

UploadProgressDialogModel::UploadProgressDialogModel(const QString &id, const QString &fileName,
                                                     Platform::NotificationCenter &notifications, QObject *parent)
    : QAbstractListModel(parent), m_id(id), m_fileName(fileName), m_notifications(notifications)
{
}

UploadProgressDialogModel::~UploadProgressDialogModel()
{
    m_notifications.removeObserver(this);
}

void UploadProgressDialogModel::appear()
{
    // Runs only once, so repeated appearances neither duplicate the first row nor register a
    // second observer.
    if (m_appeared)
        return;
    m_appeared = true;
    append({m_id, m_fileName, 0, false});
    m_notifications.addObserver(this, QStringLiteral("progress"),
                                [this](const QString &, const QVariantMap &userInfo) { handleProgress(userInfo); });
}

void UploadProgressDialogModel::handleProgress(const QVariantMap &userInfo)
{
    const bool isNew = entry<bool>(userInfo, QStringLiteral("new"), false);
    const QString id = entry<QString>(userInfo, QStringLiteral("id"), QString());
    const QString fileName = entry<QString>(userInfo, QStringLiteral("fileName"), QString());
    const double progress = number(userInfo, QStringLiteral("progress"));

    const auto row = std::find_if(m_uploads.cbegin(), m_uploads.cend(),
                                  [&id](const UploadFileProgression &upload) { return upload.id == id; });
    // A message for an id that has no row is dropped unless it is flagged "new". A new row always
    // starts at 0, whatever progress the message carries.
    if (row == m_uploads.cend()) {
        if (isNew)
            append({id, fileName, 0, false});
        return;
    }
    const int at = int(row - m_uploads.cbegin());
    // The whole row is replaced, file name included. It counts as done only at exactly 100, so
    // 99.99 stays in progress.
    m_uploads[at] = {id, fileName, progress, progress == 100};
    emit dataChanged(index(at), index(at), {FileNameRole, ProgressRole, DoneRole, StatusTextRole});
    ++m_revision;
    emit rowsChanged();
}

void UploadProgressDialogModel::append(const UploadFileProgression &row)
{
    const int at = int(m_uploads.size());
    beginInsertRows({}, at, at);
    m_uploads.append(row);
    endInsertRows();
    // The last row's id decides every row's divider.
    if (at > 0)
        emit dataChanged(index(0), index(at - 1), {ShowsDividerRole});
    ++m_revision;
    emit rowsChanged();
}

int UploadProgressDialogModel::frameHeight() const
{
    // Once the rows scroll, the height stops at visibleRows rows. Either way, 20 is added to the
    // row heights.
    return scrolls() ? visibleRows * rowHeight + 20 : int(m_uploads.size()) * rowHeight + 20;
}

int UploadProgressDialogModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_uploads.size());
}

QVariant UploadProgressDialogModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const UploadFileProgression &row = m_uploads.at(index.row());
    switch (role) {
    case IdRole:
        return row.id;
    case FileNameRole:
        return Halvane::visibleFileName(row.fileName);
    case ProgressRole:
        return row.progress;
    case DoneRole:
        return row.done;
    case StatusTextRole:
        return progressText(row);
    case ShowsDividerRole:
        // Every row whose id differs from the last row's id shows a divider, so any row that
        // shares the last id shows none.
        return row.id != m_uploads.constLast().id;
    default:
        return {};
    }
}

QHash<int, QByteArray> UploadProgressDialogModel::roleNames() const
{
    // These are the names the QML delegate reads each role by.
    return {{IdRole, "uploadId"},         {FileNameRole, "fileName"}, {ProgressRole, "progress"},
            {DoneRole, "done"},           {StatusTextRole, "statusText"},
            {ShowsDividerRole, "showsDivider"}};
}
