#include "ExportApplication/SystemLog.h"

#include "Platform/Log.h"

#include <syslog.h>

void writeSystemLog(const QString &line)
{
    static const QByteArray identity = QByteArrayLiteral("quorvella-export");
    static const bool opened = (openlog(identity.constData(), LOG_PID, LOG_USER), true);
    Q_UNUSED(opened);
    // A path handed over may hold any character; the log gets one line, as standard output does.
    syslog(LOG_NOTICE, "%s", Platform::oneLine(line).toUtf8().constData());
}
