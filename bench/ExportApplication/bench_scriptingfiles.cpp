// How long a call to the export program's scripting service waits while the service opens a file
// at the limits of ExportLimits: the service answers on one thread, so a ping sent right behind an
// Open is answered only once the file is read, or a movie's reading time is up. Goal: every ping within 1 s. Files over a limit are
// refused, and the ping behind them is answered as quickly. A movie's facts come from its headers:
// a movie of one huge PNG frame adds little to the memory the process has ever held (its frame
// decoded would take 432 MB). Run by hand on a session bus:
// dbus-run-session -- bench_scriptingfiles [rounds]

#include "BenchReport.h"

#include "ExportApplication/ExportLimits.h"
#include "ExportApplication/Scripting/DescriptorConversions.h"
#include "ExportApplication/ServedScriptingModel.h"
#include "Platform/Deployment.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <sys/resource.h>
#include <sys/stat.h>

using namespace Scripting;

namespace {

// A description of `depth` levels whose root has `attributes` attributes, with `nodes` elements,
// attributes and texts in all (each leaf element `leaf` adds `leafNodes`), padded to `bytes`.
QByteArray description(int depth, int attributes, qsizetype nodes, qsizetype bytes, const QByteArray &leaf = "<e/>",
                       int leafNodes = 1)
{
    QByteArray text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE fcpxml>\n<fcpxml";
    for (int i = 0; i < attributes; ++i)
        text += " a" + QByteArray::number(i) + "=\"v\"";
    text += ">" + QByteArray("<n>").repeated(depth - 2);
    for (qsizetype counted = 1 + attributes + depth - 2; counted + leafNodes <= nodes; counted += leafNodes)
        text += leaf;
    text += QByteArray("</n>").repeated(depth - 2) + "</fcpxml>";
    return text + QByteArray(qMax<qsizetype>(0, bytes - text.size()), '\n');
}

// An asset collection of `count` lines that fill `bytes` together.
QByteArray collection(qsizetype count, qsizetype bytes)
{
    const qsizetype lineBytes = bytes / count - 1;
    QByteArrayList lines;
    for (qsizetype i = 0; i < count; ++i) {
        QByteArray line = "file:///exports/" + QByteArray::number(i) + '/';
        line += QByteArray(qMax<qsizetype>(0, lineBytes - line.size() - 4), 'p') + ".mov";
        lines.append(line);
    }
    return lines.join('\n');
}

QDBusMessage callOf(const QString &method, const Descriptor &argument)
{
    QDBusMessage call = QDBusMessage::createMethodCall(Platform::Deployment::exportIdentifier(), Bus::objectPath(),
                                                       Bus::interfaceName(), method);
    call << QVariant::fromValue(Bus::flatten(argument));
    return call;
}

// Sends an Open of `path` and a ping right behind it; the ping's wait in ms, or a negative value
// when an answer did not come within a minute.
double pingBehindOpen(const QString &path)
{
    QDBusConnection client = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("editor"));
    const QDBusPendingCall open = client.asyncCall(callOf(QStringLiteral("Open"), descriptorWithURL(QUrl::fromLocalFile(path))), 60000);
    QElapsedTimer timer;
    timer.start();
    // Any call of the model waits for the one before it; this one asks for nothing there is.
    QDBusPendingCall ping = client.asyncCall(callOf(QStringLiteral("Get"), Descriptor::text(QStringLiteral("ping"))), 60000);
    ping.waitForFinished();
    const double waitedMs = double(timer.nsecsElapsed()) / 1e6;
    QDBusPendingCall(open).waitForFinished();
    const bool answered = ping.reply().type() == QDBusMessage::ErrorMessage && ping.reply().errorName() == Bus::errorName();
    return answered ? waitedMs : -1;
}

// The most memory the process has held at once so far, in MB.
double peakMemoryMB()
{
    struct rusage usage;
    return ::getrusage(RUSAGE_SELF, &usage) == 0 ? double(usage.ru_maxrss) / 1024.0 : -1;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    qputenv("QUORVELLA_APPLICATION_PATH", MOVIE_READER_DIR); // the reader this build made
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    Bench::Report report;
    if (!QDBusConnection::sessionBus().isConnected()) {
        report.unmeasured(QStringLiteral("ping behind an open"), QStringLiteral("no session bus: run under dbus-run-session"));
        return report.finish();
    }
    QTemporaryDir folder;
    ServedScriptingModel served(folder.path());
    if (!served.registered()) {
        report.unmeasured(QStringLiteral("ping behind an open"), QStringLiteral("the service could not take its name"));
        return report.finish();
    }

    // First, while the process has held no more than its start-up took.
    const QString hugeFrame = QStringLiteral(FIXTURE_MOVIES "/huge-png-frame.mov");
    if (!QFileInfo(hugeFrame).isFile()) {
        report.unmeasured(QStringLiteral("movie of one 12000x12000 PNG frame"), QStringLiteral("no fixture at ") + hugeFrame);
    } else {
        const double before = peakMemoryMB();
        Bench::Samples samples;
        for (int round = 0; round < rounds; ++round) {
            const double ms = pingBehindOpen(hugeFrame);
            if (ms < 0)
                return report.unmeasured(QStringLiteral("movie of one 12000x12000 PNG frame"), QStringLiteral("no answer to the ping")),
                       report.finish();
            samples.add(ms);
        }
        report.samplesAtMost(QStringLiteral("ping behind an open of a movie of one 12000x12000 PNG frame (%1 bytes)")
                                 .arg(QFileInfo(hugeFrame).size()),
                             samples, Bench::Report::Statistic::Max, 1000);
        report.atMost(QStringLiteral("peak memory added by opening a movie of one 12000x12000 PNG frame"),
                      peakMemoryMB() - before, 32, "MB", QStringLiteral("peak %1 MB before").arg(before, 0, 'f', 1));
    }

    // What a playlist or a concatenation list names is never opened: here a pipe without a writer.
    if (::mkfifo(QFile::encodeName(folder.filePath(QStringLiteral("pipe.mov"))).constData(), 0600) != 0)
        return report.unmeasured(QStringLiteral("lists naming a pipe"), QStringLiteral("cannot make a pipe")), report.finish();

    using namespace ExportLimits;
    const int depth = descriptionDepth;
    const int attributes = int(descriptionAttributes);
    struct File
    {
        QString what;
        QString extension;
        QByteArray contents;
    };
    const QList<File> files{
        {QStringLiteral("description at every limit at once"), QStringLiteral("fcpxml"),
         description(depth, attributes, descriptionNodes, descriptionBytes)},
        {QStringLiteral("description of empty elements at the node limit"), QStringLiteral("fcpxml"),
         description(2, 0, descriptionNodes, descriptionBytes)},
        {QStringLiteral("description of keyframes at the node limit"), QStringLiteral("fcpxml"),
         description(2, 0, descriptionNodes, descriptionBytes, "<k t=\"1/24s\" v=\"0.5\"/>\n", 3)},
        {QStringLiteral("description of an element with 40,000 attributes (refused)"), QStringLiteral("fcpxml"),
         description(2, 40000, 40000, 0)},
        {QStringLiteral("collection at the asset and byte limits"), QStringLiteral("assetcollection"),
         collection(collectionAssets, collectionFileBytes)},
        {QStringLiteral("collection of lines that hold no asset, at the byte limit"), QStringLiteral("assetcollection"),
         QByteArray("%\n").repeated(collectionFileBytes / 2)},
        // libavformat walks the atoms one by one until the movie's reading time is up.
        {QStringLiteral("movie of six million empty atoms (refused)"), QStringLiteral("mov"),
         QByteArray("\0\0\0\x08" "free", 8).repeated(6 * 1024 * 1024)},
        {QStringLiteral("concatenation list naming a pipe (refused)"), QStringLiteral("mov"),
         QByteArray("ffconcat version 1.0\nfile pipe.mov\n")},
        {QStringLiteral("playlist naming a pipe (refused)"), QStringLiteral("mov"),
         QByteArray("#EXTM3U\n#EXT-X-TARGETDURATION:10\n#EXTINF:10.0,\npipe.mov\n#EXT-X-ENDLIST\n")},
    };
    for (const File &file : files) {
        Bench::Samples samples;
        for (int round = 0; round < rounds; ++round) {
            const QString path = folder.filePath(QStringLiteral("file %1-%2.%3").arg(&file - files.data()).arg(round).arg(file.extension));
            QFile out(path);
            if (!out.open(QIODevice::WriteOnly) || out.write(file.contents) != file.contents.size())
                return report.unmeasured(file.what, QStringLiteral("cannot write ") + path), report.finish();
            out.close();
            const double ms = pingBehindOpen(path);
            if (ms < 0)
                return report.unmeasured(file.what, QStringLiteral("no answer to the ping")), report.finish();
            samples.add(ms);
        }
        report.samplesAtMost(QStringLiteral("ping behind an open of a %1 (%2 bytes)").arg(file.what).arg(file.contents.size()),
                             samples, Bench::Report::Statistic::Max, 1000);
    }
    return report.finish();
}
