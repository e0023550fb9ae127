#pragma once

#include <QObject>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

// What a comment or a reply holds for its attachments sheet: whether the sheet is shown, and the
// download that the sheet's list starts (running, and its percent, undefined before the first
// report). The list writes them; the attachments button shows them. Main thread only.
class AttachmentsHost : public QObject
{
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(bool showAttachmentsSheet READ showAttachmentsSheet WRITE setShowAttachmentsSheet NOTIFY attachmentsStateChanged FINAL)
    Q_PROPERTY(bool isDownloadingAttachments READ isDownloadingAttachments WRITE setDownloadingAttachments NOTIFY attachmentsStateChanged FINAL)
    Q_PROPERTY(QVariant downloadProgress READ downloadProgress WRITE setDownloadProgress NOTIFY attachmentsStateChanged FINAL)

public:
    using QObject::QObject;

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
};
