#pragma once

#include "WorkflowExtension/Components/Comments/Attachments/AttachmentsHost.h"

#include "WorkflowExtension/Controllers/Environment.h"

#include "Halvane/Models/CommentFiles.h"

#include <QAbstractListModel>
#include <QPointer>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include <memory>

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
    Q_PROPERTY(AttachmentsHost *host READ host WRITE setHost NOTIFY bindingsChanged FINAL)
    Q_PROPERTY(bool downloadEnabled READ downloadEnabled NOTIFY checksChanged FINAL)

public:
    enum Role { FileIdRole = Qt::UserRole + 1, FileNameRole, FileExtentionRole, CheckedRole };

    explicit AttachmentsListViewModel(QObject *parent = nullptr);

    Environment *environment() const { return m_environment; }
    void setEnvironment(Environment *environment);
    AttachmentsHost *host() const { return m_host; }
    // Takes the host's attachments once.
    void setHost(AttachmentsHost *host);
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
    QPointer<AttachmentsHost> m_host;
    QList<std::shared_ptr<Halvane::FileItem>> m_items;
};
