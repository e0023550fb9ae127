#pragma once

#include <QProcess>
#include <QStringList>

// Writes a settings file from another process (tests/Support/settings-writer.cpp) and waits for it.
inline bool writeFromAnotherProcess(const QStringList &arguments)
{
    QProcess writer;
    writer.start(QStringLiteral(QUORVELLA_SETTINGS_WRITER), arguments);
    return writer.waitForFinished() && writer.exitStatus() == QProcess::NormalExit && writer.exitCode() == 0;
}
