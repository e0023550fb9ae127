// Downloads through the client, for a test that kills it part way:
//   download-helper folder <folder> <file id>...   files into a folder
//   download-helper file <path> <file id>          one file to a chosen place
// with QUORVELLA_SERVICE_URL pointing at the service and the session's JSON on standard input.
// Exits 0 when every file was written.

#include "Halvane/Models/Proof.h"
#include "Halvane/SDKClient.h"
#include "Platform/ScriptedFilePanels.h"

#include <QFile>
#include <QGuiApplication>
#include <QTimer>

using namespace Halvane;

int main(int argc, char **argv)
{
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QGuiApplication app(argc, argv);
    const QStringList arguments = app.arguments().mid(2);
    const QString mode = app.arguments().value(1);
    if (arguments.size() < 2 || (mode != u"folder" && mode != u"file"))
        return 2;
    QFile input;
    if (!input.open(stdin, QIODevice::ReadOnly))
        return 2;
    const QByteArray session = input.readAll().trimmed();

    Platform::ScriptedFilePanels panels;
    Platform::FilePanels::setProcessPanels(&panels);
    panels.addAnswer(QUrl::fromLocalFile(arguments.at(0)));
    SDKClient client;
    qsizetype remaining = arguments.size() - 1;
    int status = 0;
    QObject::connect(&client, &SDKClient::initializedChanged, &app, [&](bool ready) {
        if (!ready || !client.setSessionJSON(session))
            return;
        if (mode == u"file") {
            Proof proof;
            proof.fileId = arguments.at(1);
            client.downloadFile(
                proof, [] {}, [](double) {}, [&](const QUrl &) { app.exit(0); }, [&](const Error &) { app.exit(1); },
                [&] { app.exit(3); });
            return;
        }
        client.prepareDownload(
            arguments.mid(1), [] {}, [](double) {},
            [&](const QUrl &) {
                if (--remaining == 0)
                    app.exit(status);
            },
            [&](const Error &) {
                status = 1;
                if (--remaining == 0)
                    app.exit(status);
            },
            [&] { app.exit(3); });
    });
    QTimer::singleShot(120000, &app, [&] { app.exit(4); });
    const int code = app.exec();
    Platform::FilePanels::setProcessPanels(nullptr);
    return code;
}
