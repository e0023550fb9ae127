#pragma once

#include "Platform/SettingsStore.h"

#include <QMap>
#include <QSettings>

class QFileSystemWatcher;

namespace Platform {

// A SettingsStore in one INI file. Every read re-reads the file when it has changed on disk and
// every write reaches the file before it returns, so several processes can share one file.
class IniSettingsStore final : public SettingsStore
{
    Q_OBJECT

public:
    enum class ForeignWrites {
        ignored, // only this process writes the file
        watched, // other processes write it too: their changes raise valueChanged
    };

    IniSettingsStore(const QString &filePath, ForeignWrites foreignWrites, QObject *parent = nullptr);

    QString filePath() const { return m_settings.fileName(); }

    QVariant value(const QString &key) const override;
    void setValue(const QString &key, const QVariant &value) override;
    void remove(const QString &key) override;

private:
    using Snapshot = QMap<QString, QVariant>;

    void wrote(const QString &key);
    void fileMayHaveChanged();
    Snapshot snapshot() const;

    mutable QSettings m_settings;
    QFileSystemWatcher *m_watcher = nullptr;
    Snapshot m_lastSeen; // what valueChanged has announced so far; kept only when watching
};

} // namespace Platform
