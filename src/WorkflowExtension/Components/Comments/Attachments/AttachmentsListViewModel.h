#pragma once

#include "WorkflowExtension/Components/Comments/Attachments/AttachmentsHost.h"

#include "WorkflowExtension/Controllers/Environment.h"

#include "Halvane/Models/CommentFiles.h"

#include <QAbstractListModel>
#include <QPointer>
#include <QQmlParserStatus>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include <memory>

// The attachments sheet's table: one row per attachment of the host's comment or reply, all
// unchecked at first, with "Select All", "Unselect All", a tap on a name or type toggling every row
// of that file, and "Download" for the checked files. Roles: fileId, fileName, fileExtention,
// checked. The services and the host are given at creation (QML: required properties); the rows
// are the host's attachments as they were then. Main thread only.
class AttachmentsListViewModel : public QAbstractListModel, public QQmlParserStatus
{
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    Q_MOC_INCLUDE("WorkflowExtension/Controllers/Environment.h")
    // The services, and the view whose attachments are listed.
    Q_PROPERTY(Environment *environment READ environment WRITE setEnvironment NOTIFY bindingsChanged REQUIRED FINAL)
    Q_PROPERTY(AttachmentsHost *host READ host WRITE setHost NOTIFY bindingsChanged REQUIRED FINAL)
    Q_PROPERTY(bool downloadEnabled READ downloadEnabled NOTIFY checksChanged FINAL)

public:
    enum Role { FileIdRole = Qt::UserRole + 1, FileNameRole, FileExtentionRole, CheckedRole };

    // For QML, which writes the required properties and then completes the model.
    explicit AttachmentsListViewModel(QObject *parent = nullptr);
    // Whole at once.
    AttachmentsListViewModel(Environment *environment, AttachmentsHost *host, QObject *parent = nullptr);

    void classBegin() override {}
    void componentComplete() override;

    Environment *environment() const { return m_environment; }
    void setEnvironment(Environment *environment);
    AttachmentsHost *host() const { return m_host; }
    void setHost(AttachmentsHost *host);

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
    // Takes the host's attachments once, as soon as the dependencies are in (while QML creates the
    // model, so the table's first layout has its rows); a model completed without them stays empty.
    void wire();
    void announceChecks();

    bool m_complete = false;
    bool m_wired = false;
    QPointer<Environment> m_environment;
    QPointer<AttachmentsHost> m_host;
    QList<std::shared_ptr<Halvane::FileItem>> m_items;
};
