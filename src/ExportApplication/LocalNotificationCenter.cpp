#include "ExportApplication/LocalNotificationCenter.h"

void LocalNotificationCenter::post(const QString &name, const QVariantMap &userInfo)
{
    // A handler may add or remove observers; this post reaches those that observed when it began.
    const QList<Observation> observations = m_observations;
    for (const Observation &observation : observations)
        if (observation.observer && observation.name == name)
            observation.handler(userInfo);
}

void LocalNotificationCenter::addObserver(QObject *observer, const QString &name, Handler handler)
{
    m_observations.removeIf([](const Observation &o) { return !o.observer; });
    m_observations.append({observer, name, std::move(handler)});
}

void LocalNotificationCenter::removeObserver(QObject *observer)
{
    m_observations.removeIf([observer](const Observation &o) { return !o.observer || o.observer == observer; });
}
