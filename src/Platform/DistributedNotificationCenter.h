#pragma once

#include <QDBusConnection>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <optional>

class QDBusMessage;

namespace Platform {

// One notification as its observers receive it. An absent object is not the same as "".
struct DistributedNotification
{
    QString name;
    std::optional<QString> object;
};

// Notifications between the suite's programs: broadcast signals of one interface on the session bus,
// the notification's name as the member and (b hasObject, s object) as the arguments. Like any
// broadcast, a notification reaches only those that listen when it is sent; a program that listens
// owns its well-known name after registering its observers, so senders wait for that name.
class DistributedNotificationCenter : public QObject
{
    Q_OBJECT

public:
    using Handler = std::function<void(const DistributedNotification &)>;

    explicit DistributedNotificationCenter(const QDBusConnection &connection, QObject *parent = nullptr);

    // The center on the session bus.
    static DistributedNotificationCenter &defaultCenter();

    QDBusConnection connection() const { return m_connection; }

    // False when the bus is unreachable or the name cannot be a member name.
    virtual bool post(const QString &name, const std::optional<QString> &object = std::nullopt) const;

    // Calls `handler` on this thread for each `name` posted by anyone, until the observer is removed
    // or destroyed. False when the bus refused the subscription.
    virtual bool addObserver(QObject *observer, const QString &name, Handler handler);
    virtual void removeObserver(QObject *observer, const QString &name);

private slots:
    void deliver(const QDBusMessage &message);

private:
    struct Observation
    {
        quint64 id;
        QPointer<QObject> observer;
        QString name;
        Handler handler;
    };

    bool isObserved(const QString &name) const;
    void unsubscribeIfUnobserved(const QString &name);
    void forgetObserver(QObject *observer);

    QDBusConnection m_connection;
    QList<Observation> m_observations;
    quint64 m_nextId = 0;
};

} // namespace Platform
