#pragma once

#include "WorkflowExtension/Components/Comments/Attachments/AttachmentsDownload.h"

#include "Halvane/Models/CommentFiles.h"

#include <QList>
#include <QObject>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

// What a comment or a reply holds for its attachments sheet: its files, whether the sheet is
// shown, and the download that the sheet's list starts (running, and its percent, undefined
// before the first report), which its download() writes. The attachments button shows them.
// Main thread only.
class AttachmentsHost : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The comment's and the reply's view-models host attachments")
    Q_PROPERTY(bool showAttachmentsSheet READ showAttachmentsSheet WRITE setShowAttachmentsSheet NOTIFY attachmentsStateChanged FINAL)
    Q_PROPERTY(bool isDownloadingAttachments READ isDownloadingAttachments WRITE setDownloadingAttachments NOTIFY attachmentsStateChanged FINAL)
    Q_PROPERTY(QVariant downloadProgress READ downloadProgress WRITE setDownloadProgress NOTIFY attachmentsStateChanged FINAL)

public:
    explicit AttachmentsHost(QObject *parent = nullptr) : QObject(parent) {}

    // The files the sheet lists.
    virtual QList<Halvane::QVFile> attachmentFiles() const = 0;
    // The downloads of these files; they end with the host.
    AttachmentsDownload &download() { return m_download; }

    bool showAttachmentsSheet() const { return m_showAttachmentsSheet; }
    void setShowAttachmentsSheet(bool show);
    bool isDownloadingAttachments() const { return m_isDownloadingAttachments; }
    void setDownloadingAttachments(bool downloading);
    QVariant downloadProgress() const { return m_downloadProgress; }
    void setDownloadProgress(const QVariant &progress);

signals:
    void attachmentsStateChanged();

private:
    bool m_showAttachmentsSheet = false;
    bool m_isDownloadingAttachments = false;
    QVariant m_downloadProgress;
    AttachmentsDownload m_download{*this};
};
