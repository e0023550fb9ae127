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

QUrl OfferedFiles::offer(std::unique_ptr<QFile> file)
{
    const QUrl address(QString::fromLatin1(scheme) + u':'
                       + QUuid::createUuid().toString(QUuid::WithoutBraces));
    m_offers.insert_or_assign(address.toString(), std::move(file));
    return address;
}

void OfferedFiles::withdraw(const QUrl &address)
{
    m_offers.erase(address.toString());
}

void OfferedFiles::requestStarted(QWebEngineUrlRequestJob *job)
{
    const auto offered = m_offers.find(job->requestUrl().toString());
    if (offered == m_offers.end()) {
        job->fail(QWebEngineUrlRequestJob::UrlNotFound);
        return;
    }
    QFile *file = offered->second.release();
    m_offers.erase(offered);
    if (!file || job->requestMethod() != "GET" || !file->isOpen()) {
        delete file;
        job->fail(job->requestMethod() != "GET" ? QWebEngineUrlRequestJob::UrlNotFound
                                                : QWebEngineUrlRequestJob::RequestFailed);
        return;
    }
    // The job reads the file while the page takes it, and lets it go with itself.
    connect(job, &QObject::destroyed, file, &QObject::deleteLater);
    job->reply(QByteArrayLiteral("application/octet-stream"), file);
}

} // namespace Halvane::Bridge
