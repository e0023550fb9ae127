#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantMap>

#include <functional>

// The process's own notifications (the extension's "timelineChanged", the export program's "progress"): a name and user information,
// delivered at once, on the posting thread, to every observer of that name. Main thread only.
namespace Platform {

class NotificationCenter : public QObject
{
    Q_OBJECT

public:
    using Handler = std::function<void(const QString &name, const QVariantMap &userInfo)>;

    using QObject::QObject;

    // The process's centre.
    static NotificationCenter &defaultCenter();

    void post(const QString &name, const QVariantMap &userInfo = {});
    // Until the observer is removed or destroyed; one removed during a post hears no more of it.
    void addObserver(QObject *observer, const QString &name, Handler handler);
    void removeObserver(QObject *observer, const QString &name = {});

signals:
    // Every post, after the observers have run.
    void posted(const QString &name, const QVariantMap &userInfo);

private:
    struct Observation
    {
        QPointer<QObject> observer;
        QString name;
        Handler handler;
        quint64 serial = 0; // tells a registration from a later one of the same observer
    };
    bool registered(quint64 serial) const;

    QList<Observation> m_observations;
    quint64 m_lastSerial = 0;
};

} // namespace Platform
