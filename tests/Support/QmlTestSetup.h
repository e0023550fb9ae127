#pragma once

// The set-up of a Qt Quick Test runner of the qml tier:
//
//     class Setup : public QmlTestSetup {
//     public:
//         Setup() { addFactory("ContentViewModel", [](FakeServices &f, QObject *parent) -> QObject * {
//             return new ContentViewModel(f.services, parent); }); }
//     };
//     QUORVELLA_QUICK_TEST_MAIN(tst_name, Setup)
//
// Each engine gets the extension module's import path and the singleton `Fakes` (import
// QuorvellaTest): Fakes.make("<factory>") makes an object on the current fakes, Fakes.reset()
// starts over with fresh fakes, Fakes.proofService is the FakeProofService (setInitialized()),
// Fakes.storeSession("u-alice") / storeSession("") sign in and out, Fakes.script("loadAllProofs",
// "fail") scripts the fake service and Fakes.callCount("loadAllProofs") counts its calls.
//
// A warning of the engine (TypeError, ReferenceError, binding loop, ...) from one of our own QML
// files fails the test function it happens in, and the run: it is a fault, never noise.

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
    // Scripts the fake service's `operation` ("" all): "answer", "fail", "never" or "hold".
    Q_INVOKABLE void script(const QString &operation, const QString &mode);
    // How often the fake service's `operation` was called.
    Q_INVOKABLE int callCount(const QString &operation) const { return m_fakes->proofService.callCount(operation); }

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

    // Whether the url is one of our QML files: the extension's module or a test's own file.
    static bool isOwnQml(const QUrl &url);
    // The warnings our QML files gave, in this run.
    int ownWarnings() const { return m_ownWarnings; }

public slots:
    void qmlEngineAvailable(QQmlEngine *engine);

private:
    QHash<QString, QmlFakes::Factory> m_factories;
    int m_ownWarnings = 0;
};

// QUICK_TEST_MAIN_WITH_SETUP (the runner includes <QtQuickTest>), and the run fails too when one of our QML files warned, also where
// no test function was running (while a test file's objects go, say).
#define QUORVELLA_QUICK_TEST_MAIN(name, SetupClass)                                                                 \
    int main(int argc, char **argv)                                                                                \
    {                                                                                                              \
        QTEST_SET_MAIN_SOURCE_PATH                                                                                 \
        SetupClass setup;                                                                                          \
        const int failures = quick_test_main_with_setup(argc, argv, #name, QUICK_TEST_SOURCE_DIR, &setup);         \
        if (setup.ownWarnings() > 0)                                                                               \
            qWarning("%d warning(s) from our QML files: the run fails", setup.ownWarnings());                      \
        return failures > 0 || setup.ownWarnings() > 0 ? 1 : 0;                                                    \
    }
