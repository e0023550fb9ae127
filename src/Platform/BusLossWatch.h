#pragma once

#include <QDBusConnection>
#include <QObject>

namespace Platform {

// Tells a program that its connection to the session bus is lost (the desktop session, or the
// editor that brought the bus, has ended): no notification can reach it any more, the ones that
// would end it included.
class BusLossWatch : public QObject
{
    Q_OBJECT

public:
    explicit BusLossWatch(QDBusConnection bus, QObject *parent = nullptr);

    // False when the connection's loss cannot be heard (it was never connected).
    bool isWatching() const { return m_watching; }

signals:
    // Emitted once.
    void lost();

private slots:
    void disconnected();

private:
    bool m_watching = false;
    bool m_lost = false;
};

} // namespace Platform
