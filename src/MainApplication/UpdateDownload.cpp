#include "MainApplication/UpdateDownload.h"

#include <QDir>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>

UpdateDownload::UpdateDownload(QNetworkAccessManager &network, const QUrl &from, const QString &folder,
                               QObject *parent)
    : QObject(parent)
{
    const QString fileName = QFileInfo(from.path()).fileName();
    if (!folder.isEmpty() && !fileName.isEmpty())
        m_destination = QDir(folder).filePath(fileName);
    m_reply = network.get(QNetworkRequest(from));
    connect(m_reply, &QNetworkReply::readyRead, this, &UpdateDownload::receive);
    connect(m_reply, &QNetworkReply::finished, this, &UpdateDownload::complete);
}

UpdateDownload::~UpdateDownload()
{
    if (m_reply) {
        m_reply->disconnect(this);
        m_reply->abort();
        m_reply->deleteLater();
    }
}

bool UpdateDownload::isSuccessResponse() const
{
    return m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() == 200;
}

bool UpdateDownload::openFile()
{
    if (m_file.isOpen())
        return true;
    if (!m_fileError.isEmpty())
        return false;
    // QSaveFile writes beside the destination and renames over it on commit.
    m_file.setFileName(m_destination);
    if (!QDir().mkpath(QFileInfo(m_destination).absolutePath()) || !m_file.open(QIODevice::WriteOnly)) {
        m_fileError = m_file.errorString();
        return false;
    }
    return true;
}

void UpdateDownload::receive()
{
    const QByteArray chunk = m_reply->readAll();
    if (m_destination.isEmpty() || !isSuccessResponse() || !openFile())
        return;
    if (m_file.write(chunk) != chunk.size())
        m_fileError = m_file.errorString();
}

void UpdateDownload::complete()
{
    receive();
    std::optional<QString> outcome = responseFailure();
    if (outcome)
        m_file.cancelWriting();
    else
        outcome = save();
    m_reply->deleteLater();
    m_reply = nullptr;
    emit finished(outcome);
}

std::optional<QString> UpdateDownload::responseFailure() const
{
    const QVariant status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    const bool statusFailure = status.isValid() && status.toInt() != 200;
    // An answer with another status than 200 is reported by its status, not as a transport failure.
    if (m_reply->error() != QNetworkReply::NoError && !statusFailure)
        return QStringLiteral("Download error: ") + m_reply->errorString();
    if (m_destination.isEmpty())
        return QStringLiteral("No file URL found.");
    if (!status.isValid() || statusFailure)
        return QStringLiteral("Download failed with status code: %1").arg(status.toInt());
    return std::nullopt;
}

std::optional<QString> UpdateDownload::save()
{
    // An empty package never opened the file.
    if (openFile() && m_fileError.isEmpty() && m_file.commit())
        return std::nullopt;
    if (m_fileError.isEmpty())
        m_fileError = m_file.errorString();
    m_file.cancelWriting();
    return QStringLiteral("Error moving file: ") + m_fileError;
}
