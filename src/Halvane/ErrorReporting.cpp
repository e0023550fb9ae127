#include "Halvane/ErrorReporting.h"

#include "Platform/Log.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

namespace Halvane::ErrorReporting {

namespace {

std::optional<Options> &started()
{
    static std::optional<Options> options;
    return options;
}

} // namespace

bool start(const Options &options)
{
    if (started())
        return false;
    started() = options;
    if (options.debug)
        Platform::printLine(QStringLiteral("Error reporting to ") + options.dsn.toString(QUrl::RemoveUserInfo));
    return true;
}

std::optional<Options> startedOptions()
{
    return started();
}

void capture(const QString &message)
{
    if (!started() || !started()->dsn.isValid())
        return;
    static QNetworkAccessManager *const network = new QNetworkAccessManager(QCoreApplication::instance());
    QNetworkRequest request(started()->dsn);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    const QJsonObject report{{QStringLiteral("program"), QCoreApplication::applicationName()},
                             {QStringLiteral("version"), QCoreApplication::applicationVersion()},
                             {QStringLiteral("message"), message}};
    QNetworkReply *reply = network->post(request, QJsonDocument(report).toJson(QJsonDocument::Compact));
    const bool debug = started()->debug;
    QObject::connect(reply, &QNetworkReply::finished, reply, [reply, debug] {
        if (debug && reply->error() != QNetworkReply::NoError)
            Platform::printLine(QStringLiteral("Error report not sent: ") + reply->errorString());
        reply->deleteLater();
    });
}

} // namespace Halvane::ErrorReporting
