#pragma once

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

// The tests' disk that does not answer (quorvella-stalled-disk, STALLED_DISK_PATH): a FUSE file
// system whose one file, movie.mov (also description.fcpxml and collection.assetcollection),
// answers opens at once and holds every read until answer(), and every look (stat) too when it is
// mounted so; or a slow disk, whose every read answers late. Unmounted when it goes, all it holds
// answered first.
class StalledDisk
{
public:
    // Mounts it over `backing`, in `mode`: none, "looks" (holding looks at the movie too) or a number
    // of milliseconds that every read takes, held by nothing; false with `why` when no FUSE file
    // system can be mounted here (a reason to skip), or when the disk failed otherwise (`failed` set).
    bool mount(const QString &program, const QString &backing, QString &why, bool &failed, const QString &mode = {})
    {
        failed = false;
        if (program.isEmpty()) {
            why = QStringLiteral("The stalled disk was not built: libfuse3 (Debian: libfuse3-dev) was missing.");
            return false;
        }
        if (!QFileInfo::exists(QStringLiteral("/dev/fuse"))) {
            why = QStringLiteral("There is no /dev/fuse here: no FUSE file system can be mounted.");
            return false;
        }
        QStringList arguments{m_mount.path(), backing};
        if (!mode.isEmpty())
            arguments.append(mode);
        m_disk.start(program, arguments);
        if (!QTest::qWaitFor([this] { return m_disk.canReadLine() || m_disk.state() == QProcess::NotRunning; }, 30000)) {
            failed = true;
            why = QStringLiteral("the stalled disk neither mounted nor ended");
            return false;
        }
        if (!m_disk.canReadLine()) {
            why = QStringLiteral("No FUSE file system can be mounted here: ") + QString::fromLocal8Bit(m_disk.readAllStandardError());
            return false;
        }
        failed = m_disk.readLine() != "ready\n";
        why = failed ? QStringLiteral("the stalled disk did not say it was ready") : QString();
        return !failed;
    }

    ~StalledDisk()
    {
        if (m_disk.state() == QProcess::NotRunning)
            return;
        answer();
        m_disk.terminate();
        if (!m_disk.waitForFinished(30000))
            m_disk.kill();
    }

    QString moviePath() const { return filePath(QStringLiteral("movie.mov")); }
    // One of the names of its file.
    QString filePath(const QString &name) const { return m_mount.filePath(name); }
    // Every read held so far, and every later one, goes on.
    void answer()
    {
        m_disk.write("go\n");
        m_disk.waitForBytesWritten(30000);
    }

private:
    QTemporaryDir m_mount;
    QProcess m_disk;
};

// Mounts `disk` over `backing` (with an optional mode, as StalledDisk::mount) inside a test function:
// the test is skipped where no FUSE file system can be mounted, and fails when the disk fails.
#define QUORVELLA_MOUNT_STALLED_DISK(disk, backing, ...)                                                              \
    do {                                                                                                          \
        QString mountWhy;                                                                                         \
        bool mountFailed = false;                                                                                 \
        if (!(disk).mount(QStringLiteral(STALLED_DISK_PATH), (backing), mountWhy, mountFailed __VA_OPT__(, ) __VA_ARGS__)) { \
            QVERIFY2(!mountFailed, qPrintable(mountWhy));                                                        \
            QSKIP(qPrintable(mountWhy));                                                                          \
        }                                                                                                         \
    } while (false)
