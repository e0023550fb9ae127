/*
 * Keeps one process-wide reporter, made by start() and never freed, that posts JSON reports
 * through its own network manager. start() also installs a message handler that passes every
 * message on and queues a report for each critical one. capture() and the session report both
 * build on report() for their shared fields.
 */
#include "Platform/ErrorReporting.h"

#include "Platform/Log.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>

namespace Platform::ErrorReporting {

namespace {

struct Reporter
{
    Options options;
    // Parented to the application object: once that goes, the pointer is null and post() sends
    // nothing.
    QPointer<QNetworkAccessManager> network;
    QtMessageHandler previousHandler = nullptr;
};

Reporter *reporter = nullptr;

void post(const QJsonObject &report)
{
    if (!reporter || !reporter->network || !reporter->options.dsn.isValid())
        return;
    QNetworkRequest request(reporter->options.dsn);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    // A transfer that stalls for 30 s is aborted.
    request.setTransferTimeout(30'000);
    QNetworkReply *reply = reporter->network->post(request, QJsonDocument(report).toJson(QJsonDocument::Compact));
    QObject::connect(reply, &QNetworkReply::finished, reply, [reply] {
        // Failures are only printed, and only in debug mode.
        if (reporter && reporter->options.debug && reply->error() != QNetworkReply::NoError)
            printLine(QStringLiteral("Error reporting failed: ") + reply->errorString());
        reply->deleteLater();
    });
}

QJsonObject report(const QString &kind, const QString &level, const QString &message)
{
    // Reads reporter without a check, so it may only be called once reporter is set.
    return {{QStringLiteral("kind"), kind},
            {QStringLiteral("level"), level},
            {QStringLiteral("message"), message},
            {QStringLiteral("program"), QCoreApplication::applicationName()},
            {QStringLiteral("release"), reporter->options.release},
            {QStringLiteral("timestamp"), QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs)}};
}

void handleMessage(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    // Messages still reach the former handler, or Qt's default output when there was none.
    if (reporter && reporter->previousHandler)
        reporter->previousHandler(type, context, message);
    else
        qt_message_output(type, context, message);
    if (type == QtCriticalMsg && reporter && QCoreApplication::instance()) {
        // Posted from the event loop: the message may come from inside the network code itself.
        QMetaObject::invokeMethod(QCoreApplication::instance(), [message] { capture(QStringLiteral("error"), message); },
                                  Qt::QueuedConnection);
    }
}

} // namespace

void start(const Options &options)
{
    // A second start is ignored, even with other options.
    if (reporter)
        return;
    reporter = new Reporter{options, new QNetworkAccessManager(QCoreApplication::instance()), nullptr};
    reporter->previousHandler = qInstallMessageHandler(handleMessage);
    QJsonObject session = report(QStringLiteral("session"), QStringLiteral("info"), QStringLiteral("started"));
    QJsonObject settings{{QStringLiteral("debug"), options.debug}};
    // Unset optional settings are left out of the session report rather than sent as null.
    if (options.enableAppHangTracking)
        settings.insert(QStringLiteral("enableAppHangTracking"), *options.enableAppHangTracking);
    if (options.tracesSampleRate)
        settings.insert(QStringLiteral("tracesSampleRate"), *options.tracesSampleRate);
    if (options.profilesSampleRate)
        settings.insert(QStringLiteral("profilesSampleRate"), *options.profilesSampleRate);
    session.insert(QStringLiteral("options"), settings);
    post(session);
}

bool isStarted()
{
    return reporter != nullptr;
}

void capture(const QString &level, const QString &message)
{
    if (reporter)
        post(report(QStringLiteral("event"), level, message));
}

} // namespace Platform::ErrorReporting
