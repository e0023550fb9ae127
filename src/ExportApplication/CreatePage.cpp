/*
 * Builds the web application's create page address from the deployment's base address, with each
 * id percent-encoded.
 */
#include "ExportApplication/CreatePage.h"

#include "Platform/Deployment.h"

namespace {

QString encoded(const QString &value)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(value));
}

} // namespace

QUrl createPageAddress(const QString &fileId, const std::optional<QString> &previousProofId)
{
    // A trailing slash is stripped from the base, so a base ending in "/app/" gives
    // ".../app/create/cep" and not a doubled slash.
    QString address = Platform::Deployment::webApplicationUrl().toString(QUrl::StripTrailingSlash)
                      + QStringLiteral("/create/cep?file_id=") + encoded(fileId);
    if (previousProofId)
        address += QStringLiteral("&previous_proof_id=") + encoded(*previousProofId);
    return QUrl(address, QUrl::StrictMode);
}
