/*
 * Backs the qml tier's test runner. For each new engine, QmlTestSetup adds the import path, a
 * warning hook and a QmlFakes singleton built from its factories. QmlFakes keeps one FakeServices
 * and one parent object for all that make() builds. reset() replaces both, the parent first, then
 * emits reset_ so that bindings to proofService read the new fake. The hook counts warnings from
 * our own QML files, and the runner's main reads that count once the run ends.
 */
#include "QmlTestSetup.h"

#include <QDir>
#include <QQmlEngine>
#include <QQmlError>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

QmlFakes::QmlFakes(QHash<QString, Factory> factories, QObject *parent)
    : QObject(parent), m_factories(std::move(factories))
{
    // Builds the first fakes and parent, so that make() and the others never find them null.
    reset();
}

QmlFakes::~QmlFakes()
{
    m_made.reset(); // what was made goes before the fakes it uses
}

QObject *QmlFakes::make(const QString &factory)
{
    const auto it = m_factories.constFind(factory);
    if (it == m_factories.cend()) {
        qWarning("Fakes.make: no factory named %s", qPrintable(factory));
        return nullptr;
    }
    // Made objects are children of m_made, so reset() and the destructor delete them; C++
    // ownership stops the QML collector from deleting them too.
    QObject *made = (*it)(*m_fakes, m_made.get());
    QQmlEngine::setObjectOwnership(made, QQmlEngine::CppOwnership);
    return made;
}

void QmlFakes::storeSession(const QString &userId)
{
    // An empty id stores no session, which signs out.
    if (userId.isEmpty())
        return m_fakes->sessionStore.setSession(std::nullopt);
    Halvane::Session session;
    session.userId = userId;
    // For "u-alice", the token is "token-u-alice".
    session.token = QStringLiteral("token-") + userId;
    session.user.id = userId;
    m_fakes->sessionStore.setSession(session);
}

void QmlFakes::script(const QString &operation, const QString &mode)
{
    static const QHash<QString, FakeProofService::Mode> modes{{QStringLiteral("answer"), FakeProofService::Mode::Answer},
                                                             {QStringLiteral("fail"), FakeProofService::Mode::Fail},
                                                             {QStringLiteral("never"), FakeProofService::Mode::Never},
                                                             {QStringLiteral("hold"), FakeProofService::Mode::Hold}};
    const auto it = modes.constFind(mode);
    if (it == modes.cend()) {
        qWarning("Fakes.script: no mode named %s", qPrintable(mode));
        return;
    }
    m_fakes->proofService.setMode(operation, *it);
}

void QmlFakes::reset()
{
    // Made objects go before the fakes they were built on are replaced.
    m_made.reset();
    m_fakes = std::make_unique<FakeServices>();
    m_made = std::make_unique<QObject>();
    emit reset_();
}

bool QmlTestSetup::isOwnQml(const QUrl &url)
{
    if (url.scheme() == u"qrc")
        return url.path().startsWith(u"/qt/qml/Quorvella/");
    // The trailing "/" keeps out a sibling folder whose name merely starts with the source
    // folder's name.
    return url.isLocalFile() && url.toLocalFile().startsWith(QStringLiteral(QUORVELLA_SOURCE_DIR "/"));
}

void QmlTestSetup::qmlEngineAvailable(QQmlEngine *engine)
{
    // Each warning is still printed; ours also fail the test function under way and the run.
    connect(engine, &QQmlEngine::warnings, this, [this](const QList<QQmlError> &warnings) {
        for (const QQmlError &warning : warnings) {
            if (!isOwnQml(warning.url()))
                continue;
            ++m_ownWarnings;
            // Outside a test function, only the count records the warning; the main macro fails
            // the run on it.
            if (QTest::currentTestFunction()) {
                const QByteArray text = "A QML warning from our own files: " + warning.toString().toUtf8();
                const QByteArray file = warning.url().toString().toUtf8();
                QTest::qFail(text.constData(), file.constData(), warning.line());
            }
        }
    });
    engine->addImportPath(QStringLiteral("qrc:/qt/qml"));
    // Parented to the engine, so the fakes go with it; each engine gets its own copy of the
    // factories.
    auto *fakes = new QmlFakes(m_factories, engine);
    qmlRegisterSingletonInstance("QuorvellaTest", 1, 0, "Fakes", fakes);
}

bool QmlScreenshots::save(QQuickItem *item, const QString &name) const
{
    if (!item || !item->window())
        return false;
    QDir().mkpath(m_folder);
    return item->window()->grabWindow().save(QDir(m_folder).filePath(name + QStringLiteral(".png")));
}
