// What a program's QML engine may read from the disk: its own folders' regular files only, judged
// without opening anything; and on a real engine, images that name anything else fail without
// being read while the engine's own modules, resources and thumbnails still load.
#include "Platform/Quick/LocalResourceGate.h"

#include "Support/WatchedFiles.h"

#include <QDir>
#include <QImage>
#include <QLibraryInfo>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QTemporaryDir>
#include <QTest>

using Platform::LocalResourceGate;

// Exercises LocalResourceGate twice, first as a bare decision on addresses and then installed on a
// real QQmlEngine. The fixtures are built once in initTestCase and shared by every row of both
// tests.
class TestLocalResourceGate : public QObject
{
    Q_OBJECT

    QTemporaryDir m_root;
    // The one folder handed to every gate as the program's own. Every file row expected to pass
    // lies inside it, and every refused file row is either outside it or not a regular file within
    // it.
    QString m_caches;
    QString m_outsidePicture;
    QString m_cachedPicture;
    // Named pipes whose opens are counted, one inside the cache and one outside. A row then proves
    // the gate judged the address without opening it, since opening a pipe with no writer would
    // block.
    std::unique_ptr<WatchedPipe> m_cachedPipe;
    std::unique_ptr<WatchedPipe> m_outsidePipe;

    QUrl file(const QString &path) const { return QUrl::fromLocalFile(path); }

private slots:
    // Builds root/caches holding thumb.png, in.png (a link to thumb.png), out.png (a link to
    // root/picture.png) and pipe.png. Beside it sit root/picture.png, root/pipe.png,
    // root/cache-link (a link to caches) and caches-evil/x.png.
    void initTestCase()
    {
        QVERIFY(m_root.isValid());
        m_caches = m_root.filePath(QStringLiteral("caches"));
        QVERIFY(QDir().mkpath(m_caches));
        // A small real picture, so the engine rows can decode the allowed thumbnail all the way to
        // Ready.
        QImage picture(4, 4, QImage::Format_RGB32);
        picture.fill(Qt::blue);
        m_cachedPicture = m_caches + QStringLiteral("/thumb.png");
        m_outsidePicture = m_root.filePath(QStringLiteral("picture.png"));
        QVERIFY(picture.save(m_cachedPicture) && picture.save(m_outsidePicture));
        m_cachedPipe = std::make_unique<WatchedPipe>(m_caches + QStringLiteral("/pipe.png"));
        m_outsidePipe = std::make_unique<WatchedPipe>(m_root.filePath(QStringLiteral("pipe.png")));
        QVERIFY(m_cachedPipe->isMade() && m_outsidePipe->isMade());
        QVERIFY(QFile::link(m_outsidePicture, m_caches + QStringLiteral("/out.png")));
        QVERIFY(QFile::link(m_cachedPicture, m_caches + QStringLiteral("/in.png")));
        QVERIFY(QFile::link(m_caches, m_root.filePath(QStringLiteral("cache-link"))));
        // A sibling folder whose path starts with the cache path as plain text, for the prefix
        // row.
        QVERIFY(QDir().mkpath(m_caches + QStringLiteral("-evil")));
        QVERIFY(picture.save(m_caches + QStringLiteral("-evil/x.png")));
    }

    // Stops both pipes. They are declared after m_root, so they are also destroyed before the
    // temporary folder is.
    void cleanupTestCase()
    {
        m_cachedPipe->stop();
        m_outsidePipe->stop();
    }

    void allowsOnlyTheProgramsOwnRegularFiles_data()
    {
        QTest::addColumn<QUrl>("url");
        QTest::addColumn<bool>("allowed");

        QTest::newRow("module resource") << QUrl("qrc:/qt/qml/Quorvella/Extension/MainView.qml") << true;
        // Remote addresses pass the gate, because the gate only rules on local files.
        QTest::newRow("remote address: the network decides") << QUrl("https://example.com/a.png") << true;
        // Qt's QML import folder is allowed even though it is not among the folders the gate was
        // given.
        QTest::newRow("Qt's QML modules")
            << file(QLibraryInfo::path(QLibraryInfo::QmlImportsPath) + QStringLiteral("/QtQuick/qmldir")) << true;
        QTest::newRow("thumbnail") << file(m_cachedPicture) << true;
        // A thumbnail that does not exist yet still passes, so the decision rests on the path and
        // not on the file being there.
        QTest::newRow("thumbnail not there yet") << file(m_caches + QStringLiteral("/later.png")) << true;
        QTest::newRow("link to a thumbnail") << file(m_caches + QStringLiteral("/in.png")) << true;
        // The file itself is in the cache, but the address names root/cache-link/thumb.png.
        // Together with the out.png row this shows that both the written path and the link's
        // target must lie inside.
        QTest::newRow("thumbnail reached through a link from elsewhere")
            << file(m_root.filePath(QStringLiteral("cache-link/thumb.png"))) << false;
        QTest::newRow("user's picture") << file(m_outsidePicture) << false;
        QTest::newRow("device") << QUrl("file:///dev/ptmx") << false;
        QTest::newRow("standard input") << QUrl("file:///dev/stdin") << false;
        QTest::newRow("named pipe outside") << m_outsidePipe->url() << false;
        // Even inside the cache a pipe is refused, because only regular files pass.
        QTest::newRow("named pipe in the cache") << m_cachedPipe->url() << false;
        QTest::newRow("cache folder itself") << file(m_caches) << false;
        QTest::newRow("link out of the cache") << file(m_caches + QStringLiteral("/out.png")) << false;
        // Textually this begins with the cache path, but it resolves to root/picture.png, outside
        // it.
        QTest::newRow("climbing out of the cache") << file(m_caches + QStringLiteral("/../picture.png")) << false;
        // A plain string-prefix test would accept caches-evil/x.png, so the match must end at a
        // folder boundary.
        QTest::newRow("a folder that only starts like the cache") << file(m_caches + QStringLiteral("-evil/x.png"))
                                                                 << false;
        QTest::newRow("relative file address") << QUrl("file:picture.png") << false;
        QTest::newRow("system file") << QUrl("file:///etc/passwd") << false;
    }

    void allowsOnlyTheProgramsOwnRegularFiles()
    {
        QFETCH(QUrl, url);
        QFETCH(bool, allowed);
        // A new gate per row, so its refusal count starts at zero and a refused row leaves exactly
        // one.
        LocalResourceGate gate({m_caches});
        QCOMPARE(gate.allows(url), allowed);
        // intercept agrees with allows: an allowed address comes back unchanged, and a refused one
        // becomes refusedUrl().
        QCOMPARE(gate.intercept(url, LocalResourceGate::UrlString), allowed ? url : LocalResourceGate::refusedUrl());
        QCOMPARE(gate.refusals(), allowed ? 0 : 1);
        QCOMPARE(m_cachedPipe->takeOpens() + m_outsidePipe->takeOpens(), 0);
    }

    // On a real engine: what the gate refuses fails to load without being opened, and the engine's
    // own modules (Controls from Qt's folder), resources and thumbnails load as before.
    void engineReadsOnlyItsOwnFiles_data()
    {
        QTest::addColumn<QUrl>("source");
        QTest::addColumn<bool>("loads");
        QTest::newRow("thumbnail") << file(m_cachedPicture) << true;
        QTest::newRow("module icon") << QUrl("qrc:/qt/qml/Quorvella/Extension/Resources/icons/checkmark.svg") << true;
        QTest::newRow("named pipe") << m_outsidePipe->url() << false;
        QTest::newRow("named pipe in the cache") << m_cachedPipe->url() << false;
        QTest::newRow("user's picture") << file(m_outsidePicture) << false;
    }

    void engineReadsOnlyItsOwnFiles()
    {
        QFETCH(QUrl, source);
        QFETCH(bool, loads);
        // Counts opens of the user's picture, to show a refused image is never read at all rather
        // than read and rejected.
        OpenWatch pictureOpens(m_outsidePicture);
        QQmlEngine engine;
        engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
        // The gate is installed before the component is built, so the Controls import that ToolTip
        // pulls from Qt's folder also passes through it. Too strict a gate would leave the
        // component not ready.
        LocalResourceGate *gate = LocalResourceGate::install(engine, {m_caches});
        QQmlComponent component(&engine);
        component.setData("import QtQuick\nimport QtQuick.Controls\n"
                          "Item { property alias image: image\n"
                          "  Image { id: image }\n  ToolTip { text: \"tip\" } }",
                          QUrl(QStringLiteral("qrc:/tst_localresourcegate/Host.qml")));
        QVERIFY2(component.isReady(), qPrintable(component.errorString()));
        std::unique_ptr<QObject> host(component.create());
        QVERIFY(host);
        auto *image = host->property("image").value<QQuickItem *>();
        // The expected warning is registered before the source is set, because the refusal is
        // reported while that load runs.
        if (!loads)
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("Image.*refused")));
        image->setProperty("source", source);
        QTRY_VERIFY(image->property("status").toInt() != 2); // no longer Loading
        QCOMPARE(image->property("status").toInt(), loads ? 1 : 3); // Ready or Error
        QCOMPARE(gate->refusals() > 0, !loads); // asked once or more
        QCOMPARE(m_cachedPipe->takeOpens() + m_outsidePipe->takeOpens(), 0);
        // Error status alone would not show the file stayed unread, so the open count is checked
        // too.
        QCOMPARE(pictureOpens.takeOpens(), 0);
    }
};

// QTEST_MAIN, unlike the appless and guiless variants, supplies the GUI application the Image rows
// need.
QTEST_MAIN(TestLocalResourceGate)
#include "tst_localresourcegate.moc"
