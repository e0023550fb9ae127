#include "Halvane/Bridge/OfferedFiles.h"

#include <QFile>
#include <QUuid>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>

namespace Halvane::Bridge {

const QByteArray OfferedFiles::scheme = QByteArrayLiteral("quorvella-file");

void OfferedFiles::registerScheme()
{
    if (QWebEngineUrlScheme::schemeByName(scheme).name() == scheme)
        return;
    QWebEngineUrlScheme offered(scheme);
    offered.setSyntax(QWebEngineUrlScheme::Syntax::Path);
    // The page's origin is the service's, so reading an offer is a cross-origin request.
    offered.setFlags(QWebEngineUrlScheme::CorsEnabled);
    QWebEngineUrlScheme::registerScheme(offered);
}

QUrl OfferedFiles::offer(const QString &path)
{
    const QUrl address(QString::fromLatin1(scheme) + u':'
                       + QUuid::createUuid().toString(QUuid::WithoutBraces));
    m_offers.insert(address.toString(), path);
    return address;
}

void OfferedFiles::withdraw(const QUrl &address)
{
    m_offers.remove(address.toString());
}

void OfferedFiles::requestStarted(QWebEngineUrlRequestJob *job)
{
    const QString path = m_offers.take(job->requestUrl().toString());
    if (path.isEmpty() || job->requestMethod() != "GET") {
        job->fail(QWebEngineUrlRequestJob::UrlNotFound);
        return;
    }
    auto *file = new QFile(path);
    if (!file->open(QIODevice::ReadOnly)) {
        delete file;
        job->fail(QWebEngineUrlRequestJob::RequestFailed);
        return;
    }
    // The job reads the file while the page takes it, and lets it go with itself.
    connect(job, &QObject::destroyed, file, &QObject::deleteLater);
    job->reply(QByteArrayLiteral("application/octet-stream"), file);
}

} // namespace Halvane::Bridge
