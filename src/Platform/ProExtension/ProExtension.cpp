#include "Platform/ProExtension/ProExtension.h"

#include <QPointer>

#include <cmath>

namespace ProExtension {

CMTime CMTimeMakeWithSeconds(double seconds, qint32 timescale)
{
    if (!std::isfinite(seconds) || timescale <= 0)
        return {0, timescale <= 0 ? 1 : timescale};
    return {qint64(std::llround(seconds * timescale)), timescale};
}

} // namespace ProExtension

namespace {
QPointer<QObject> &hostSingleton()
{
    static QPointer<QObject> host;
    return host;
}
} // namespace

QObject *ProExtensionHostSingleton()
{
    return hostSingleton();
}

void ProExtensionSetHostSingleton(QObject *host)
{
    hostSingleton() = host;
}
