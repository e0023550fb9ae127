/*
 * Streams an HTTP reply into a hidden temporary file beside the destination, then moves it into
 * place. The reply's readyRead feeds receive(), which opens the file on first need and writes only
 * while the status is 200; finished calls complete(), which reads the rest, picks a failure
 * through responseFailure() and, when there is none, runs save(). A single-shot stall timer,
 * restarted by headers and data, aborts the reply, and that abort still ends in complete(). A
 * write error is kept in m_fileError and surfaces only at the end.
 */
#include "MainApplication/UpdateDownload.h"

#include "Platform/LocalFiles.h"

#include <QDir>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>

UpdateDownload::UpdateDownload(QNetworkAccessManager &network, const QUrl &from, const QString &folder,
                               int stallLimitMs, QObject *parent)
    : QObject(parent)
{
    const QString fileName = QFileInfo(from.path()).fileName();
    if (!folder.isEmpty() && !fileName.isEmpty())
        m_destination = QDir(folder).filePath(fileName);
    m_reply = network.get(QNetworkRequest(from));
    connect(m_reply, &QNetworkReply::readyRead, this, &UpdateDownload::receive);
    connect(m_reply, &QNetworkReply::finished, this, &UpdateDownload::complete);

    // Every sign of life starts the wait anew.
    m_stall.setSingleShot(true);
    m_stall.setInterval(stallLimitMs);
    // The abort makes the reply finish, so complete() runs and reports the stall through
    // m_stalled.
    connect(&m_stall, &QTimer::timeout, this, [this] {
        m_stalled = true;
        m_reply->abort();
    });
    connect(m_reply, &QNetworkReply::metaDataChanged, &m_stall, qOverload<>(&QTimer::start));
    connect(m_reply, &QNetworkReply::readyRead, &m_stall, qOverload<>(&QTimer::start));
    m_stall.start();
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

// An open that failed once is not tried again, so the first error is the one reported.
bool UpdateDownload::openFile()
{
    if (m_file.isOpen())
        return true;
    if (!m_fileError.isEmpty())
        return false;
    // Hidden beside the destination, so that the final rename stays inside the folder.
    const QFileInfo destination(m_destination);
    // For the destination "/d/pkg.zip" the template is "/d/.pkg.zip.XXXXXX", and QTemporaryFile
    // replaces the X's.
    m_file.setFileTemplate(destination.dir().filePath(u'.' + destination.fileName() + QStringLiteral(".XXXXXX")));
    if (!QDir().mkpath(destination.absolutePath()) || !m_file.open()) {
        m_fileError = m_file.errorString();
        return false;
    }
    return true;
}

void UpdateDownload::receive()
{
    const QByteArray chunk = m_reply->readAll();
    // The chunk is read in every case, so the body of a non-200 answer is consumed and dropped,
    // never written.
    if (m_destination.isEmpty() || !isSuccessResponse() || !openFile())
        return;
    // A short write is only remembered; save() then reports it.
    if (m_file.write(chunk) != chunk.size())
        m_fileError = m_file.errorString();
}

void UpdateDownload::complete()
{
    m_stall.stop();
    if (!m_stalled) // an aborted reply has nothing left to read
        receive();
    // The response is judged first; save() runs only for a 200 answer that has a destination.
    std::optional<QString> outcome = responseFailure();
    if (!outcome)
        outcome = save();
    // On any failure the partial temporary file goes; after a successful save() the file is
    // closed, so nothing is removed.
    if (outcome && m_file.isOpen())
        m_file.remove();
    // Clearing m_reply keeps the destructor from aborting a reply that has already finished.
    m_reply->deleteLater();
    m_reply = nullptr;
    emit finished(outcome);
}

std::optional<QString> UpdateDownload::responseFailure() const
{
    if (m_stalled)
        return QStringLiteral("Download error: Nothing arrived for %1 seconds.").arg(m_stall.interval() / 1000.0);
    const QVariant status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    const bool statusFailure = status.isValid() && status.toInt() != 200;
    // An answer with another status than 200 is reported by its status, not as a transport failure.
    if (m_reply->error() != QNetworkReply::NoError && !statusFailure)
        return QStringLiteral("Download error: ") + m_reply->errorString();
    if (m_destination.isEmpty())
        return QStringLiteral("No file URL found.");
    // A reply that carries no status at all reports status code 0.
    if (!status.isValid() || statusFailure)
        return QStringLiteral("Download failed with status code: %1").arg(status.toInt());
    return std::nullopt;
}

std::optional<QString> UpdateDownload::save()
{
    // An empty package never opened the file.
    if (openFile() && m_fileError.isEmpty() && !m_file.flush())
        m_fileError = m_file.errorString();
    // An error from opening the file or from any chunk fails the save before anything is moved.
    if (!m_fileError.isEmpty())
        return QStringLiteral("Error moving file: ") + m_fileError;
    // The temporary file is created readable by its owner only; the package becomes readable by
    // everyone and writable by its owner.
    m_file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup
                          | QFileDevice::ReadOther);
    // A link at the destination is replaced itself, not followed.
    if (const std::error_code error = Platform::LocalFiles::replaceEntry(m_file.fileName(), m_destination))
        return QStringLiteral("Error moving file: ") + QString::fromLocal8Bit(error.message());
    // The temporary name no longer exists after the move, so automatic removal is turned off
    // before the file closes.
    m_file.setAutoRemove(false);
    m_file.close();
    return std::nullopt;
}
