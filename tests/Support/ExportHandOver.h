#pragma once

// The export road as tests drive it: the stand-in editor hands files to the export program, and the
// stand-in browser's log tells which addresses the program opened.

#include <QDeadlineTimer>
#include <QDebug>
#include <QFile>
#include <QProcess>
#include <QStringList>

// Hands `paths` over as the editor does after an export, starting an export program when none owns
// its name; false, with what the editor printed, when it did not say the files were handed over.
inline bool handOverToExport(const QStringList &paths,
                             const QProcessEnvironment &environment = QProcessEnvironment::systemEnvironment())
{
    QProcess host;
    host.setProcessEnvironment(environment);
    host.setProcessChannelMode(QProcess::MergedChannels);
    host.start(QStringLiteral(STANDIN_HOST_PATH), QStringList{QStringLiteral("--open-in-export")} + paths);
    if (!host.waitForStarted())
        return false;
    QByteArray output;
    QDeadlineTimer deadline(30000);
    while (!output.contains("Quorvella Export") && !deadline.hasExpired()) {
        host.waitForReadyRead(100);
        output += host.readAll();
    }
    host.terminate();
    host.waitForFinished();
    if (!output.contains(QStringLiteral("Handed %1 files to Quorvella Export").arg(paths.size()).toUtf8())) {
        qWarning().noquote() << "standin-host:" << output;
        return false;
    }
    return true;
}

// The addresses the stand-in browser logged in `log`, in the order it was asked to open them.
inline QStringList openedAddresses(const QString &log)
{
    QFile file(log);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
}
