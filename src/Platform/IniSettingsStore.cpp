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
    : SettingsStore(parent), m_filePath(filePath),
      m_settings(std::make_unique<QSettings>(filePath, QSettings::IniFormat))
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
    sync();
    return m_settings->value(key);
}

bool IniSettingsStore::setValue(const QString &key, const QVariant &value)
{
    return write(key, [&](QSettings &settings) { settings.setValue(key, value); });
}

bool IniSettingsStore::remove(const QString &key)
{
    return write(key, [&](QSettings &settings) { settings.remove(key); });
}

bool IniSettingsStore::write(const QString &key, const std::function<void(QSettings &)> &change)
{
    if (!folderIsWritable())
        return false;
    sync(); // so that a failure below is this write's own
    const QVariant before = m_settings->value(key);
    change(*m_settings);
    m_settings->sync();
    const bool saved = m_settings->status() == QSettings::NoError;
    if (!saved) {
        // QSettings keeps a change it could not write and writes it with the next one: take it back.
        if (before.isValid())
            m_settings->setValue(key, before);
        else
            m_settings->remove(key);
        renew();
    }
    if (m_watcher)
        m_lastSeen = snapshot();
    if (saved)
        emit valueChanged(key);
    return saved;
}

// QSettings replaces the file by one written beside it. Asked before any change is made, so that the
// usual failure (a folder that cannot be written) leaves nothing pending.
bool IniSettingsStore::folderIsWritable() const
{
    const QString folder = QFileInfo(m_filePath).absolutePath();
    return QDir().mkpath(folder) && QFileInfo(folder).isWritable();
}

bool IniSettingsStore::sync() const
{
    m_settings->sync();
    if (m_settings->status() == QSettings::NoError)
        return true;
    renew();
    return false;
}

void IniSettingsStore::renew() const
{
    m_settings = std::make_unique<QSettings>(m_filePath, QSettings::IniFormat);
}

IniSettingsStore::Snapshot IniSettingsStore::snapshot() const
{
    Snapshot values;
    const QStringList keys = m_settings->allKeys();
    for (const QString &key : keys)
        values.insert(key, m_settings->value(key));
    return values;
}

void IniSettingsStore::fileMayHaveChanged()
{
    if (QFileInfo::exists(m_filePath) && !m_watcher->files().contains(m_filePath))
        m_watcher->addPath(m_filePath);

    sync();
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
