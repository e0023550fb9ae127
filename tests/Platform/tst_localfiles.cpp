// Opening files from outside: only a regular file is opened, and nothing else is waited on.

#include "Platform/LocalFiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

using namespace Platform;

class TestLocalFiles : public QObject
{
    Q_OBJECT

private slots:
    void openRegularFile_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("opened");
        QTest::addColumn<QString>("why");

        // A link is followed to its target, so it opens like the file itself.
        QTest::newRow("a file") << "file" << true << "";
        QTest::newRow("a link to a file") << "link" << true << "";
        // Opening a pipe that has no writer for reading could block, so it must be refused by kind
        // instead.
        QTest::newRow("a named pipe without a writer") << "pipe" << false << "Not a regular file";
        QTest::newRow("a device") << "device" << false << "Not a regular file";
        QTest::newRow("a folder") << "folder" << false << "Not a regular file";
        // A missing path and a dangling link both give the system's "no such file" reason.
        QTest::newRow("nothing") << "missing" << false << "No such file or directory";
        QTest::newRow("a link that leads nowhere") << "dangling" << false << "No such file or directory";
    }

    void openRegularFile()
    {
        QFETCH(QString, kind);
        QFETCH(bool, opened);
        QFETCH(QString, why);

        // Each row gets a fresh folder holding one 8-byte file.
        QTemporaryDir folder;
        const QString file = folder.filePath("file");
        QFile made(file);
        QVERIFY(made.open(QIODevice::WriteOnly) && made.write("contents") == 8);
        made.close();
        // The path is named after the kind, so "missing" points at a name that is never created.
        QString path = folder.filePath(kind);
        if (kind == u"file")
            path = file;
        else if (kind == u"link")
            QVERIFY(QFile::link(file, path));
        else if (kind == u"pipe")
            QVERIFY(::mkfifo(QFile::encodeName(path).constData(), 0600) == 0);
        else if (kind == u"device")
            path = QStringLiteral("/dev/null");
        else if (kind == u"folder")
            QVERIFY(QDir(folder.path()).mkdir(kind));
        else if (kind == u"dangling")
            QVERIFY(QFile::link(folder.filePath("nowhere"), path));

        QFile in;
        QString reason;
        QCOMPARE(LocalFiles::openRegularFile(in, path, &reason), opened);
        QCOMPARE(in.isOpen(), opened);
        // The reason stays empty when the file is opened, as the rows expect "".
        QCOMPARE(reason, why);
        if (opened) {
            // Size and content prove that a link opened its target's data.
            QCOMPARE(in.size(), 8);
            QCOMPARE(in.readAll(), QByteArray("contents"));
        }
    }
};

QTEST_GUILESS_MAIN(TestLocalFiles)
#include "tst_localfiles.moc"
