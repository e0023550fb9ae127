// Signs a fixture user in for a run, as the extension's sign-in would: reads the user's session from
// the stand-in service's controls and stores it in the suite's keychain item.
//     quorvella-keychain-writer <service address> [user id, default u-alice]
#include "Platform/Deployment.h"
#include "Platform/SecretServiceKeychain.h"
#include "Platform/SettingsStore.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTextStream>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 2)
        return 2;
    const QString userId = args.value(2, QStringLiteral("u-alice"));
    QTextStream err(stderr);

    QNetworkAccessManager network;
    QUrl sessions(args.at(1));
    sessions.setPath(QStringLiteral("/_control/sessions"));
    QNetworkRequest request(sessions);
    request.setTransferTimeout(10'000); // a service that never answers ends the run instead of hanging it
    QNetworkReply *reply = network.get(request);
    QObject::connect(reply, &QNetworkReply::finished, &app, &QCoreApplication::quit);
    app.exec();
    if (reply->error() != QNetworkReply::NoError) {
        err << "keychain-writer: " << reply->errorString() << Qt::endl;
        return 1;
    }
    for (const QJsonValue &session : QJsonDocument::fromJson(reply->readAll()).array()) {
        if (session[u"userId"].toString() != userId)
            continue;
        Platform::SecretServiceKeychain(Platform::Deployment::keychainAccessGroup())
            .writeData(QJsonDocument(session.toObject()).toJson(QJsonDocument::Compact), Platform::Deployment::keychainKey());
        Platform::SecretServiceKeychain::waitForPendingJobs();
        // A sign-out recorded earlier would count the item as left over.
        Platform::appGroupSettings().remove(QStringLiteral("signedInSession"));
        return 0;
    }
    err << "keychain-writer: the service has no session for " << userId << Qt::endl;
    return 1;
}
