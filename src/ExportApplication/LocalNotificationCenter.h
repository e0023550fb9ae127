#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantMap>

#include <functional>

// Notifications inside one process: a post calls every observer of its name at once, on the posting
// thread, in the order the observers were added.
class LocalNotificationCenter
{
public:
    using Handler = std::function<void(const QVariantMap &userInfo)>;

    void post(const QString &name, const QVariantMap &userInfo);
    // Until removed, or until `observer` is destroyed.
    void addObserver(QObject *observer, const QString &name, Handler handler);
    void removeObserver(QObject *observer);

private:
    struct Observation
    {
        QPointer<QObject> observer;
        QString name;
        Handler handler;
    };

    QList<Observation> m_observations;
};
