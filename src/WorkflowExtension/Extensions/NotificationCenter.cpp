/*
 * A process-wide registry of handlers keyed by name. post calls each matching handler whose
 * observer still exists, then emits posted for signal listeners. Observers are held weakly.
 */
#include "WorkflowExtension/Extensions/NotificationCenter.h"

#include <QCoreApplication>

NotificationCenter &NotificationCenter::defaultCenter()
{
    // Held by QPointer, so a new center is created if the first was destroyed along with its
    // parent application.
    static QPointer<NotificationCenter> center;
    if (!center)
        center = new NotificationCenter(QCoreApplication::instance());
    return *center;
}

void NotificationCenter::post(const QString &name, const QVariantMap &userInfo)
{
    // A handler may add or remove observers: run over a copy, skipping those gone meanwhile.
    const QList<Observation> observations = m_observations;
    for (const Observation &o : observations)
        if (o.name == name && o.observer && o.handler)
            o.handler(name, userInfo);
    emit posted(name, userInfo);
}

void NotificationCenter::addObserver(QObject *observer, const QString &name, Handler handler)
{
    m_observations.append({observer, name, std::move(handler)});
}

void NotificationCenter::removeObserver(QObject *observer, const QString &name)
{
    m_observations.removeIf([&](const Observation &o) {
        // Also removes entries whose observer has been destroyed; an empty name removes all of
        // that observer's entries.
        return o.observer.isNull() || (o.observer == observer && (name.isEmpty() || o.name == name));
    });
}
