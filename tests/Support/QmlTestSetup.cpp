#include "QmlTestSetup.h"

#include <QDir>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>

QmlFakes::QmlFakes(QHash<QString, Factory> factories, QObject *parent)
    : QObject(parent), m_factories(std::move(factories))
{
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
    QObject *made = (*it)(*m_fakes, m_made.get());
    QQmlEngine::setObjectOwnership(made, QQmlEngine::CppOwnership);
    return made;
}

void QmlFakes::storeSession(const QString &userId)
{
    if (userId.isEmpty())
        return m_fakes->sessionStore.setSession(std::nullopt);
    Halvane::Session session;
    session.userId = userId;
    session.token = QStringLiteral("token-") + userId;
    session.user.id = userId;
    m_fakes->sessionStore.setSession(session);
}

void QmlFakes::reset()
{
    m_made.reset();
    m_fakes = std::make_unique<FakeServices>();
    m_made = std::make_unique<QObject>();
    emit reset_();
}

void QmlTestSetup::qmlEngineAvailable(QQmlEngine *engine)
{
    engine->addImportPath(QStringLiteral("qrc:/qt/qml"));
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
