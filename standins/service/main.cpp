// The stand-in proofing service: the client script's API, the update files and the error-report
// sink on 127.0.0.1, with data seeded from the fixtures. For tests and local runs only.

#include "Platform/Deployment.h"
#include "Platform/Log.h"
#include "Service.h"
#include "StandinServer.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QHostAddress>

int main(int argc, char **argv)
{
    // The application object must exist before the parser processes its arguments and before the
    // event loop runs.
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("standin-service"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Stand-in proofing service on 127.0.0.1."));
    parser.addHelpOption();
    // The default port is that of the suite's service address, or 8765 when that address names
    // none.
    const QCommandLineOption portOption(QStringLiteral("port"),
                                        QStringLiteral("Port to listen on; 0 picks a free one. Default: the port "
                                                       "of the suite's service address."),
                                        QStringLiteral("N"),
                                        QString::number(Platform::Deployment::serviceUrl().port(8765)));
    parser.addOption(portOption);
    const QCommandLineOption timeoutOption(QStringLiteral("request-timeout-ms"),
                                           QStringLiteral("How long an idle connection is kept, and how long a "
                                                          "request may take to arrive. Default: 30000."),
                                           QStringLiteral("MS"), QStringLiteral("30000"));
    parser.addOption(timeoutOption);
    parser.process(app);

    bool isNumber = false;
    // toUInt refuses signs and non-digits; the upper check keeps the later quint16 cast from
    // wrapping, as 70000 would become 4464.
    const uint port = parser.value(portOption).toUInt(&isNumber);
    if (!isNumber || port > 65535) {
        Platform::printLine(QStringLiteral("Error: --port needs a number from 0 to 65535"));
        // Exit code 2 marks a bad option; 1 marks a failure to start.
        return 2;
    }

    HttpLimits limits;
    const int timeoutMs = parser.value(timeoutOption).toInt(&isNumber);
    // The one value bounds both how long an idle connection is kept and how long a request may
    // take to arrive.
    if (!isNumber || timeoutMs <= 0) {
        Platform::printLine(QStringLiteral("Error: --request-timeout-ms needs a number above 0"));
        return 2;
    }
    limits.requestTimeout = std::chrono::milliseconds(timeoutMs);

    Service service;
    QString error;
    // reset seeds the data from the fixtures; a broken fixture stops the start with its
    // explanation.
    if (!service.reset(&error)) {
        Platform::printLine(QStringLiteral("Error: ") + error);
        return 1;
    }

    StandinServer server(service, limits);
    // LocalHost is the IPv4 loopback only, so the server is not reachable through ::1.
    const quint16 listening = server.listen(QHostAddress::LocalHost, quint16(port));
    if (listening == 0) {
        Platform::printLine(QStringLiteral("Error: cannot listen on 127.0.0.1:%1").arg(port));
        return 1;
    }
    // The port printed is the one actually bound, which with --port 0 is the one the system chose.
    Platform::printLine(QStringLiteral("listening on 127.0.0.1:%1").arg(listening));
    return app.exec();
}
