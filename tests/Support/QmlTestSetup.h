#pragma once

// The set-up of a Qt Quick Test runner of the qml tier:
//
//     class Setup : public QmlTestSetup {
//     public:
//         Setup() { addFactory("ContentViewModel", [](FakeServices &f, QObject *parent) -> QObject * {
//             return new ContentViewModel(f.services, parent); }); }
//     };
//     QUICK_TEST_MAIN_WITH_SETUP(tst_name, Setup)
//
// Each engine gets the extension module's import path and the singleton `Fakes` (import
// QuorvellaTest): Fakes.make("<factory>") makes an object on the current fakes, Fakes.reset()
// starts over with fresh fakes, Fakes.proofService is the FakeProofService (setInitialized()),
// Fakes.storeSession("u-alice") / storeSession("") sign in and out.

#include "FakeServices.h"

#include <QHash>
#include <QObject>

#include <functional>
#include <memory>

class QQmlEngine;
class QQuickItem;

class QmlFakes : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QObject *proofService READ proofService NOTIFY reset_)

public:
    using Factory = std::function<QObject *(FakeServices &fakes, QObject *parent)>;

    explicit QmlFakes(QHash<QString, Factory> factories, QObject *parent = nullptr);
    ~QmlFakes() override;

    FakeServices &fakes() { return *m_fakes; }
    QObject *proofService() { return &m_fakes->proofService; }

    // An object of the named factory, owned by the current fakes; null for an unknown name.
    Q_INVOKABLE QObject *make(const QString &factory);
    // Drops what was made and starts over with fresh fakes.
    Q_INVOKABLE void reset();
    // What was posted between the suite's programs, in order.
    Q_INVOKABLE QStringList notifications() const { return m_fakes->notifications.posts; }
    // Stores a session of that fixture user in the session store ("" stores none).
    Q_INVOKABLE void storeSession(const QString &userId);

signals:
    void reset_();

private:
    QHash<QString, Factory> m_factories;
    std::unique_ptr<QObject> m_made;
    std::unique_ptr<FakeServices> m_fakes;
};

// For a runner's QML singleton: save(item, name) writes the item's window to <folder>/<name>.png,
// for people to look at.
class QmlScreenshots : public QObject
{
    Q_OBJECT

public:
    QmlScreenshots(QString folder, QObject *parent = nullptr) : QObject(parent), m_folder(std::move(folder)) {}

    Q_INVOKABLE bool save(QQuickItem *item, const QString &name) const;

private:
    QString m_folder;
};

class QmlTestSetup : public QObject
{
    Q_OBJECT

public:
    void addFactory(const QString &name, QmlFakes::Factory factory) { m_factories.insert(name, std::move(factory)); }

public slots:
    void qmlEngineAvailable(QQmlEngine *engine);

private:
    QHash<QString, QmlFakes::Factory> m_factories;
};
