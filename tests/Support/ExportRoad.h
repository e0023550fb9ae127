#pragma once

// The export road as tests drive it: the stand-in editor hands files to the export program, and a
// browser that only records tells which addresses the programs opened.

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

// Puts a desktop browser in `folder` first on PATH, for this process and all it starts: it only writes
// each address it is given into the folder's "browser.log", which openedAddresses(folder) reads.
inline bool installRecordingBrowser(const QString &folder)
{
    QFile script(folder + QStringLiteral("/xdg-open"));
    if (!script.open(QIODevice::WriteOnly))
        return false;
    script.write("#!/bin/sh\nprintf '%s\\n' \"$1\" >> \"$(dirname \"$0\")/browser.log\"\n");
    script.close();
    if (!script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner))
        return false;
    qputenv("PATH", folder.toUtf8() + ':' + qgetenv("PATH"));
    qunsetenv("BROWSER");
    qunsetenv("DEFAULT_BROWSER");
    return true;
}

// The addresses the recording browser in `folder` was given, in order.
inline QStringList openedAddresses(const QString &folder)
{
    QFile file(folder + QStringLiteral("/browser.log"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
}
