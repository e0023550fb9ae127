#include "Platform/IniSettingsStore.h"

#include "Platform/Deployment.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QPointer>
#include <QStandardPaths>

namespace Platform {

IniSettingsStore::IniSettingsStore(const QString &filePath, ForeignWrites foreignWrites, QObject *parent)
    : SettingsStore(parent), m_settings(filePath, QSettings::IniFormat)
{
    if (foreignWrites == ForeignWrites::ignored)
        return;
    // Writers replace the file, which ends a watch on it; the folder's watch sees the new one.
    const QString folder = QFileInfo(filePath).absolutePath();
    QDir().mkpath(folder);
    m_watcher = new QFileSystemWatcher(this);
    m_watcher->addPath(folder);
    connect(m_watcher, &QFileSystemWatcher::directoryChanged, this, &IniSettingsStore::fileMayHaveChanged);
    connect(m_watcher, &QFileSystemWatcher::fileChanged, this, &IniSettingsStore::fileMayHaveChanged);
    fileMayHaveChanged();
}

QVariant IniSettingsStore::value(const QString &key) const
{
    m_settings.sync();
    return m_settings.value(key);
}

void IniSettingsStore::setValue(const QString &key, const QVariant &value)
{
    m_settings.setValue(key, value);
    wrote(key);
}

void IniSettingsStore::remove(const QString &key)
{
    m_settings.remove(key);
    wrote(key);
}

void IniSettingsStore::wrote(const QString &key)
{
    m_settings.sync();
    if (m_watcher)
        m_lastSeen = snapshot();
    emit valueChanged(key);
}

IniSettingsStore::Snapshot IniSettingsStore::snapshot() const
{
    Snapshot values;
    const QStringList keys = m_settings.allKeys();
    for (const QString &key : keys)
        values.insert(key, m_settings.value(key));
    return values;
}

void IniSettingsStore::fileMayHaveChanged()
{
    const QString file = m_settings.fileName();
    if (QFileInfo::exists(file) && !m_watcher->files().contains(file))
        m_watcher->addPath(file);

    m_settings.sync();
    const Snapshot now = snapshot();
    if (now == m_lastSeen)
        return;
    const Snapshot before = std::exchange(m_lastSeen, now);
    QStringList changed;
    for (auto it = now.constBegin(); it != now.constEnd(); ++it)
        if (before.value(it.key()) != it.value())
            changed.append(it.key());
    for (auto it = before.constBegin(); it != before.constEnd(); ++it)
        if (!now.contains(it.key()))
            changed.append(it.key());
    for (const QString &key : std::as_const(changed))
        emit valueChanged(key);
}

namespace {

QString configFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
}

// Process-wide stores live until the application object goes (or for good without one).
SettingsStore &processStore(QPointer<IniSettingsStore> &store, const QString &path,
                            IniSettingsStore::ForeignWrites foreignWrites)
{
    if (!store)
        store = new IniSettingsStore(path, foreignWrites, QCoreApplication::instance());
    return *store;
}

} // namespace

SettingsStore &standardSettings()
{
    static QPointer<IniSettingsStore> store;
    return processStore(store, configFolder() + u'/' + QCoreApplication::applicationName() + QStringLiteral(".ini"),
                        IniSettingsStore::ForeignWrites::ignored);
}

SettingsStore &appGroupSettings()
{
    static QPointer<IniSettingsStore> store;
    const QString group = Deployment::appGroup();
    return processStore(store, configFolder() + u'/' + group + u'/' + group + QStringLiteral(".ini"),
                        IniSettingsStore::ForeignWrites::watched);
}

} // namespace Platform
