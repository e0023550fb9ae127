#include "Platform/BusLossWatch.h"

namespace Platform {

BusLossWatch::BusLossWatch(QDBusConnection bus, QObject *parent) : QObject(parent)
{
    // The library's own signal on a lost connection; it comes from no sender on the bus.
    if (bus.isConnected())
        bus.connect(QString(), QStringLiteral("/org/freedesktop/DBus/Local"), QStringLiteral("org.freedesktop.DBus.Local"),
                    QStringLiteral("Disconnected"), this, SLOT(disconnected()));
}

void BusLossWatch::disconnected()
{
    if (!std::exchange(m_lost, true))
        emit lost();
}

} // namespace Platform
