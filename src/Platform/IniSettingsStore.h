#pragma once

#include "Platform/SettingsStore.h"

#include <QMap>
#include <QSettings>

#include <functional>
#include <memory>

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

    QString filePath() const { return m_filePath; }

    QVariant value(const QString &key) const override;
    bool setValue(const QString &key, const QVariant &value) override;
    bool remove(const QString &key) override;

private:
    using Snapshot = QMap<QString, QVariant>;

    bool write(const QString &key, const std::function<void(QSettings &)> &change);
    bool folderIsWritable() const;
    // Reads the file again and writes what is pending. QSettings keeps its first error for good, so
    // after one it is made anew.
    bool sync() const;
    void renew() const;
    void fileMayHaveChanged();
    Snapshot snapshot() const;

    QString m_filePath;
    mutable std::unique_ptr<QSettings> m_settings;
    QFileSystemWatcher *m_watcher = nullptr;
    Snapshot m_lastSeen; // what valueChanged has announced so far; kept only when watching
};

} // namespace Platform
