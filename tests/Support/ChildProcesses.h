#pragma once

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QStringList>

// The processes whose parent is this one, as "<id> <state>" ("D" for one held in a read, "Z" for
// one that has ended and not been reaped), zombies included; only those named `name` when it is
// given (the name as the kernel keeps it: its first 15 characters).
inline QStringList childProcesses(const QString &name = {})
{
    QStringList children;
    const QString self = QString::number(QCoreApplication::applicationPid());
    for (const QString &entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(entry));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QString line = QString::fromLatin1(stat.readAll());
        // "<id> (<name>) <state> <parent's id> ..."
        const qsizetype nameStart = line.indexOf(u'(') + 1;
        const qsizetype nameEnd = line.lastIndexOf(u')');
        const QStringList fields = line.mid(nameEnd + 2).split(u' ');
        if (fields.size() > 1 && fields.at(1) == self && (name.isEmpty() || line.mid(nameStart, nameEnd - nameStart) == name))
            children.append(entry + u' ' + fields.at(0));
    }
    return children;
}
