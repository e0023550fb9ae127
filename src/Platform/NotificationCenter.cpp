#include "Platform/NotificationCenter.h"

#include <QCoreApplication>

#include <algorithm>

namespace Platform {

NotificationCenter &NotificationCenter::defaultCenter()
{
    static QPointer<NotificationCenter> center;
    if (!center)
        center = new NotificationCenter(QCoreApplication::instance());
    return *center;
}

void NotificationCenter::post(const QString &name, const QVariantMap &userInfo)
{
    // A handler may add or remove observers: run over a copy, skipping those gone or removed
    // meanwhile.
    const QList<Observation> observations = m_observations;
    for (const Observation &o : observations)
        if (o.name == name && o.observer && o.handler && registered(o.serial))
            o.handler(name, userInfo);
    emit posted(name, userInfo);
}

bool NotificationCenter::registered(quint64 serial) const
{
    return std::any_of(m_observations.cbegin(), m_observations.cend(),
                       [serial](const Observation &o) { return o.serial == serial; });
}

void NotificationCenter::addObserver(QObject *observer, const QString &name, Handler handler)
{
    // Observers that went without removing themselves are let go here, so the list does not grow
    // with every view that came and went.
    m_observations.removeIf([](const Observation &o) { return o.observer.isNull(); });
    m_observations.append({observer, name, std::move(handler), ++m_lastSerial});
}

void NotificationCenter::removeObserver(QObject *observer, const QString &name)
{
    m_observations.removeIf([&](const Observation &o) {
        return o.observer.isNull() || (o.observer == observer && (name.isEmpty() || o.name == name));
    });
}

} // namespace Platform
