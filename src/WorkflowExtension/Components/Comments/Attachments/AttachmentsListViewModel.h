#pragma once

#include "WorkflowExtension/Controllers/Environment.h"

#include "Halvane/Models/CommentFiles.h"

#include <QAbstractListModel>
#include <QPointer>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <optional>

struct ExtensionServices;

namespace AttachmentsRules {

// The overall percentage of a download of `fileCount` files while `completed` are written and one
// file reports `percent`: (⌊percent⌋ + completed × 100) ÷ fileCount, dropping the remainder. None
// for a report that is not a finite number within range, or without files.
std::optional<qint64> overallProgress(double percent, int completed, int fileCount);

} // namespace AttachmentsRules

// The downloads of one comment's or reply's attachments, on behalf of the view that shows them
// (the host): the host owns `showAttachmentsSheet`, `isDownloadingAttachments` and
// `downloadProgress` (percent, or undefined), and this object writes them. It lives beside the
// host, so a download goes on after the sheet has closed. Each press has its own counters; once a
// press has ended (every file written, a failure, a cancelled panel) its late reports change
// nothing, so they never move the ring of a later press. Main thread only.
class AttachmentsDownload : public QObject
{
    Q_OBJECT

public:
    // The host's download object, made on first use.
    static AttachmentsDownload *of(QObject *host);

    // Asks for a folder and downloads the files into it; the folder opens once all are written. A
    // failure ends the press and is told in an alert ("Download failed: ..."), one per failure.
    void start(const ExtensionServices &services, const QStringList &fileIds);

private:
    explicit AttachmentsDownload(QObject *host);

    struct Press;
    bool isCurrent(const Press &press) const;
    void end(Press &press);

    QPointer<QObject> m_host;
    quint64 m_presses = 0;
};

// The attachments sheet's table: one row per attachment of the host's comment or reply, all
// unchecked at first, with "Select All", "Unselect All", a tap on a name or type toggling every row
// of that file, and "Download" for the checked files. Roles: fileId, fileName, fileExtention,
// checked. Main thread only.
class AttachmentsListViewModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    Q_MOC_INCLUDE("WorkflowExtension/Controllers/Environment.h")
    // Set once by the sheet: the services, and the view whose attachments are listed.
    Q_PROPERTY(Environment *environment READ environment WRITE setEnvironment NOTIFY bindingsChanged FINAL)
    Q_PROPERTY(QObject *host READ host WRITE setHost NOTIFY bindingsChanged FINAL)
    Q_PROPERTY(bool downloadEnabled READ downloadEnabled NOTIFY checksChanged FINAL)

public:
    enum Role { FileIdRole = Qt::UserRole + 1, FileNameRole, FileExtentionRole, CheckedRole };

    explicit AttachmentsListViewModel(QObject *parent = nullptr);

    Environment *environment() const { return m_environment; }
    void setEnvironment(Environment *environment);
    QObject *host() const { return m_host; }
    // Takes the host's attachments (its `attachments` property, a list of files) once.
    void setHost(QObject *host);
    // The rows, for a host that is not a view (tests).
    void setAttachments(const QList<Halvane::QVFile> &attachments);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    bool downloadEnabled() const;
    QStringList checkedIds() const;

    // The check box of a row: sets the first item with that row's file id.
    Q_INVOKABLE void setChecked(int row, bool checked);
    // A tap on a row's name or type: inverts every item with that row's file id.
    Q_INVOKABLE void toggle(int row);
    Q_INVOKABLE void selectAll() { checkAll(true); }
    Q_INVOKABLE void unselectAll() { checkAll(false); }
    // Closes the sheet.
    Q_INVOKABLE void cancel();
    // Downloads the checked files (the sheet closes once a folder is chosen).
    Q_INVOKABLE void download();

signals:
    void bindingsChanged();
    void checksChanged();

private:
    void checkAll(bool checked);
    void announceChecks();

    QPointer<Environment> m_environment;
    QPointer<QObject> m_host;
    QList<std::shared_ptr<Halvane::FileItem>> m_items;
};
