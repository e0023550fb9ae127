#pragma once

#include <QDBusConnection>
#include <QObject>

namespace Platform {

// Tells a program that its connection to the session bus is lost (the desktop session, or the
// editor that brought the bus, has ended): no notification can reach it any more, the ones that
// would end it included. A bus never connected is not watched.
class BusLossWatch : public QObject
{
    Q_OBJECT

public:
    explicit BusLossWatch(QDBusConnection bus, QObject *parent = nullptr);

signals:
    // Emitted once.
    void lost();

private slots:
    void disconnected();

private:
    bool m_lost = false;
};

} // namespace Platform
