#include "ExportApplication/SystemLog.h"

#include <syslog.h>

void writeSystemLog(const QString &line)
{
    static const QByteArray identity = QByteArrayLiteral("quorvella-export");
    static const bool opened = (openlog(identity.constData(), LOG_PID, LOG_USER), true);
    Q_UNUSED(opened);
    syslog(LOG_NOTICE, "%s", line.toUtf8().constData());
}
