/*
 * Carries named notifications between processes as session-bus signals. post() sends one;
 * addObserver() records an observation and, for the first observation of a name, subscribes the
 * bus to that member; deliver() hands each arriving signal to the observations of its name.
 * removeObserver() and forgetObserver() (run when an observer is destroyed) drop the bus match
 * once m_observations holds no observation of the name.
 */
#include "Platform/DistributedNotificationCenter.h"

#include "Platform/Deployment.h"

#include <QCoreApplication>
#include <QDBusMessage>

#include <algorithm>

namespace Platform {

namespace {

std::optional<QString> objectOf(const QDBusMessage &message)
{
    // Anything but our own (b, s) pair counts as a notification without an object.
    if (message.signature() != QLatin1String("bs"))
        return std::nullopt;
    const QList<QVariant> arguments = message.arguments();
    // A true flag with an empty string yields "", not an absent object.
    if (!arguments.at(0).toBool())
        return std::nullopt;
    return arguments.at(1).toString();
}

} // namespace

DistributedNotificationCenter::DistributedNotificationCenter(const QDBusConnection &connection, QObject *parent)
    : QObject(parent), m_connection(connection)
{
}

DistributedNotificationCenter &DistributedNotificationCenter::defaultCenter()
{
    // Owned by the application object so that it goes before the bus connection does.
    static QPointer<DistributedNotificationCenter> center;
    // The pointer turns null once the application object deletes the center, and a later call then
    // makes a new one.
    if (!center)
        center = new DistributedNotificationCenter(QDBusConnection::sessionBus(), QCoreApplication::instance());
    return *center;
}

bool DistributedNotificationCenter::post(const QString &name, const std::optional<QString> &object) const
{
    QDBusMessage signal = QDBusMessage::createSignal(Deployment::dbusNotificationPath(),
                                                     Deployment::dbusNotificationInterface(), name);
    // Always two arguments, so an absent object goes out as (false, "").
    signal << object.has_value() << object.value_or(QString());
    return m_connection.send(signal);
}

bool DistributedNotificationCenter::addObserver(QObject *observer, const QString &name, Handler handler)
{
    // Only the first observation of a name subscribes on the bus; a failed subscription records
    // nothing.
    if (!isObserved(name)
        && !m_connection.connect(QString(), Deployment::dbusNotificationPath(),
                                 Deployment::dbusNotificationInterface(), name, this,
                                 SLOT(deliver(QDBusMessage))))
        return false;
    const bool firstOfObserver = std::none_of(m_observations.cbegin(), m_observations.cend(),
                                              [&](const Observation &o) { return o.observer == observer; });
    // One destroyed connection per observer is enough, since forgetObserver() drops all of its
    // observations at once.
    if (firstOfObserver)
        connect(observer, &QObject::destroyed, this, [this, observer] { forgetObserver(observer); });
    // Ids only grow, so an observation removed and added again gets a new id, and deliver() can
    // tell the two apart.
    m_observations.append({m_nextId++, observer, name, std::move(handler)});
    return true;
}

void DistributedNotificationCenter::removeObserver(QObject *observer, const QString &name)
{
    // Removes every observation of this pair, duplicates included; the destroyed connection stays
    // and later finds nothing to drop.
    m_observations.removeIf([&](const Observation &o) { return o.observer == observer && o.name == name; });
    unsubscribeIfUnobserved(name);
}

void DistributedNotificationCenter::deliver(const QDBusMessage &message)
{
    const DistributedNotification notification{message.member(), objectOf(message)};
    // A handler may add or remove observers, so walk a copy and skip those removed meanwhile.
    const QList<Observation> observations = m_observations;
    for (const Observation &observation : observations) {
        if (observation.name != notification.name)
            continue;
        const bool stillObserving = std::any_of(m_observations.cbegin(), m_observations.cend(),
                                                [&](const Observation &o) { return o.id == observation.id; });
        // The observer may already be destroyed while its forgetObserver() call has not yet run.
        if (stillObserving && observation.observer)
            observation.handler(notification);
    }
}

bool DistributedNotificationCenter::isObserved(const QString &name) const
{
    return std::any_of(m_observations.cbegin(), m_observations.cend(),
                       [&](const Observation &o) { return o.name == name; });
}

void DistributedNotificationCenter::unsubscribeIfUnobserved(const QString &name)
{
    if (!isObserved(name))
        m_connection.disconnect(QString(), Deployment::dbusNotificationPath(), Deployment::dbusNotificationInterface(),
                                name, this, SLOT(deliver(QDBusMessage)));
}

void DistributedNotificationCenter::forgetObserver(QObject *observer)
{
    const auto gone = [observer](const Observation &o) { return o.observer == observer || !o.observer; };
    // Names are gathered before the removal, which would otherwise leave nothing to check.
    QStringList names;
    for (const Observation &o : std::as_const(m_observations))
        if (gone(o))
            names.append(o.name);
    m_observations.removeIf(gone);
    // Each name is then checked once.
    names.removeDuplicates();
    for (const QString &name : std::as_const(names))
        unsubscribeIfUnobserved(name);
}

} // namespace Platform
