// Every view that shows a text from outside (a proof's name, an author's e-mail, an upload's file
// name), fed markup that names a device, a named pipe and a local picture, shown in a real window
// and hovered with the pointer until its tooltip shows: the text reads as it came, in plain text,
// and nothing it names is opened. A view that rendered the markup would open the file at once
// (a watchdog-free pipe: its readers never block, they are counted).
#include "Comments/CommentFixtures.h"

#include "WorkflowExtension/Components/Comments/CommentsPanelViewModel.h"
#include "WorkflowExtension/Controllers/Environment.h"
#include "WorkflowExtension/Models/SelectedProofModel.h"

#include "Platform/Quick/LocalResourceGate.h"

#include "Support/FakeServices.h"
#include "Support/WatchedFiles.h"

#include <QImage>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <sys/sysmacros.h>

using namespace CommentFixtures;

namespace {

// Hosts for one view each; `hostile` is the text from outside, `panel` the comments panel.
const QString commentsHost = QStringLiteral(R"(
import QtQuick
import Quorvella.Extension
CommentsListView { width: 420; height: 700 }
)");
const QString tileHost = QStringLiteral(R"(
import QtQuick
import Quorvella.Extension
Item {
    property string hostile
    width: 200; height: 120
    ProofCardInfoView {
        width: 200
        name: parent.hostile
        status: 10
        statusName: "In proofing"
        commentCount: 2
        isHovering: false
    }
}
)");
const QString uploadRingHost = QStringLiteral(R"(
import QtQuick
import Quorvella.Extension
Item {
    property string hostile
    width: 200; height: 120
    UploadProgressView { objectName: "uploadRing"; x: 90; y: 50; progress: 5.5; tooltip: parent.hostile }
}
)");
const QString exportUploadsHost = QStringLiteral(R"(
import QtQuick
import Quorvella.Export
Item {
    property string hostile
    width: 460; height: 120
    ListModel { id: uploads }
    UploadsView { y: 40; width: 460; uploads: uploads }
    Component.onCompleted: uploads.append({ uploadId: "u1", fileName: hostile, progress: 5.5, done: false,
                                            statusText: "5%", showsDivider: false })
}
)");

// Forty tiles, as a grid shows them, each with its own name.
const QString tilesHost = QStringLiteral(R"(
import QtQuick
import Quorvella.Extension
Grid {
    columns: 8
    Repeater {
        model: 40
        ProofCardInfoView {
            required property int index
            objectName: "tile" + index
            width: 60
            height: 76
            name: "Proof " + index
            status: 10
            statusName: "In proofing"
            commentCount: 0
            isHovering: false
        }
    }
}
)");

QList<QQuickItem *> itemsUnder(QQuickItem *root)
{
    QList<QQuickItem *> items{root};
    for (int at = 0; at < items.size(); ++at)
        items.append(items.at(at)->childItems());
    return items;
}

bool isText(const QObject *item)
{
    return item->inherits("QQuickText") || item->inherits("QQuickTextEdit");
}

// The first visible text item under `root` whose text is `text`, or that holds it after a prefix.
QQuickItem *textItem(QQuickItem *root, const QString &text, bool insidePopup)
{
    for (QQuickItem *item : itemsUnder(root)) {
        if (!isText(item) || !item->isVisible() || !item->property("text").toString().endsWith(text))
            continue;
        bool popup = false;
        for (QQuickItem *up = item; up && !popup; up = up->parentItem())
            popup = up->inherits("QQuickPopupItem");
        if (popup == insidePopup)
            return item;
    }
    return nullptr;
}

// The tooltips the views made, shown or not.
QList<QObject *> toolTipsOf(QQmlEngine &engine)
{
    QList<QObject *> tips;
    for (QObject *object : engine.findChildren<QObject *>())
        if (object->inherits("QQuickToolTip"))
            tips.append(object);
    return tips;
}

QList<QQuickItem *> itemsNamed(QQuickItem *root, const char *name)
{
    QList<QQuickItem *> named;
    for (QQuickItem *item : itemsUnder(root))
        if (item->objectName() == QLatin1String(name))
            named.append(item);
    return named;
}

} // namespace

class TestPlainTextViews : public QObject
{
    Q_OBJECT

    QTemporaryDir m_folder;
    QString m_devicePath;
    QString m_picturePath;
    std::unique_ptr<WatchedPipe> m_pipe;
    std::unique_ptr<OpenWatch> m_deviceOpens;
    std::unique_ptr<OpenWatch> m_pictureOpens;
    FakeServices m_fakes;
    QQuickWindow m_window;
    QQmlEngine m_engine;
    Platform::LocalResourceGate *m_gate = nullptr;

private slots:
    void initTestCase()
    {
        QVERIFY(m_folder.isValid());
        m_pipe = std::make_unique<WatchedPipe>(m_folder.filePath(QStringLiteral("pipe")));
        QVERIFY(m_pipe->isMade());
        // A device of our own (the null device's numbers), so that only this test opens it; making
        // one needs root, as in CI: elsewhere the device rows are left out.
        m_devicePath = m_folder.filePath(QStringLiteral("ptmx"));
        if (::mknod(QFile::encodeName(m_devicePath).constData(), S_IFCHR | 0600, makedev(1, 3)) != 0)
            m_devicePath.clear();
        m_picturePath = m_folder.filePath(QStringLiteral("picture.png"));
        QImage picture(8, 8, QImage::Format_RGB32);
        picture.fill(Qt::red);
        QVERIFY(picture.save(m_picturePath));
        m_deviceOpens = std::make_unique<OpenWatch>(m_devicePath.isEmpty() ? m_picturePath : m_devicePath);
        m_pictureOpens = std::make_unique<OpenWatch>(m_picturePath);
        QVERIFY(m_deviceOpens->isWatching() && m_pictureOpens->isWatching());

        m_engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
        m_gate = Platform::LocalResourceGate::install(m_engine, {m_folder.filePath(QStringLiteral("caches"))});
        m_window.resize(480, 760);
        m_window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&m_window));
    }

    void cleanupTestCase()
    {
        if (m_pipe)
            m_pipe->stop();
    }

    void outsideTextIsShownAsItCame_data()
    {
        QTest::addColumn<QString>("view");
        QTest::addColumn<QString>("hostile");

        const QString device = QUrl::fromLocalFile(m_devicePath).toString();
        const QString pipe = m_pipe->url().toString();
        const QString picture = QUrl::fromLocalFile(m_picturePath).toString();
        const QList<std::pair<const char *, QString>> samples{
            {"device", "Launch teaser<img src=\"" + device + "\">"},
            {"named pipe", "Launch teaser<img src=\"" + pipe + "\" width=16 height=16>"},
            {"local picture", "ann@example.com<img src=\"" + picture + "\">"},
        };
        for (const char *view : {"proof details name", "comment author", "reply author", "proof tile name",
                                 "upload ring", "export upload"}) {
            for (const auto &[sample, hostile] : samples)
                if (!m_devicePath.isEmpty() || qstrcmp(sample, "device") != 0)
                    QTest::addRow("%s, %s", view, sample) << QString::fromLatin1(view) << hostile;
        }
    }

    void outsideTextIsShownAsItCame()
    {
        QFETCH(QString, view);
        QFETCH(QString, hostile);

        // The view, fed the text.
        auto environment = std::make_unique<Environment>(m_fakes.services);
        std::unique_ptr<CommentsPanelViewModel> panel;
        QString qml = tileHost;
        QVariantMap properties{{QStringLiteral("hostile"), hostile}};
        if (view.startsWith(u"proof details") || view.startsWith(u"comment") || view.startsWith(u"reply")) {
            m_fakes.proofService.comments = {
                with(comment(QStringLiteral("c1")), [&](auto &c) { c.user.email = hostile; }),
                with(comment(QStringLiteral("r1"), QStringLiteral("c1")), [&](auto &c) { c.user.email = hostile; }),
            };
            for (auto &c : m_fakes.proofService.comments)
                c.proofId = QStringLiteral("p1");
            panel = std::make_unique<CommentsPanelViewModel>(*environment);
            panel->setSelectedStateOption(QStringLiteral("All"));
            Halvane::Proof proof;
            proof.id = QStringLiteral("p1");
            proof.name = hostile;
            proof.fileExtension = QStringLiteral("mov");
            environment->selectedProofModel()->setProof(proof);
            qml = commentsHost;
            properties = {{QStringLiteral("panel"), QVariant::fromValue(panel.get())}};
        } else if (view == u"upload ring") {
            qml = uploadRingHost;
        } else if (view == u"export upload") {
            qml = exportUploadsHost;
        }
        QQmlComponent component(&m_engine);
        component.setData(qml.toUtf8(), QUrl(QStringLiteral("qrc:/tst_plaintextviews/Host.qml")));
        QVERIFY2(component.isReady(), qPrintable(component.errorString()));
        std::unique_ptr<QQuickItem> host(qobject_cast<QQuickItem *>(component.createWithInitialProperties(properties)));
        QVERIFY(host);
        host->setParentItem(m_window.contentItem());

        // Shown: the label with the text, as it came.
        const QString shownText = view == u"export upload" ? QStringLiteral("Uploading ") + hostile : hostile;
        const char *labelName = view.startsWith(u"proof") ? "proofName"
                              : view == u"upload ring"     ? "uploadRing"
                              : view == u"export upload"   ? nullptr
                                                           : "authorEmail";
        QList<QQuickItem *> labels;
        QTRY_VERIFY((labels = labelName ? itemsNamed(host.get(), labelName)
                                        : QList<QQuickItem *>{textItem(host.get(), shownText, false)})
                        .value(0) != nullptr);
        // The card's first e-mail is its comment's, the second its reply's.
        QQuickItem *hovered = view == u"reply author" ? labels.value(1) : labels.value(0);
        QVERIFY(hovered);
        if (view != u"upload ring") {
            QCOMPARE(hovered->property("text").toString(), shownText);
            QCOMPARE(hovered->property("textFormat").toInt(), 0); // PlainText
        }
        QVERIFY(!m_window.grabWindow().isNull());

        // Hovered until its tooltip shows the text, as it came.
        QTest::mouseMove(&m_window, QPoint(1, 1));
        QTest::mouseMove(&m_window, hovered->mapToScene(QPointF(8, hovered->height() / 2)).toPoint());
        QQuickItem *tip = nullptr;
        QTRY_VERIFY((tip = textItem(m_window.contentItem(), hostile, true)) != nullptr);
        QCOMPARE(tip->property("text").toString(), shownText);
        QVERIFY(!m_window.grabWindow().isNull());

        // Every text that holds the markup draws it as plain text.
        for (QQuickItem *item : itemsUnder(m_window.contentItem())) {
            if (isText(item) && item->property("text").toString().contains(u"<img"))
                QVERIFY2(item->property("textFormat").toInt() == 0, // PlainText
                         qPrintable(QStringLiteral("%1 \"%2\"").arg(QString::fromLatin1(item->metaObject()->className()),
                                                                      item->property("text").toString())));
        }
        // Nothing the markup names was opened.
        QCOMPARE(m_pipe->takeOpens(), 0);
        QCOMPARE(m_deviceOpens->takeOpens(), 0);
        QCOMPARE(m_pictureOpens->takeOpens(), 0);

        QTest::mouseMove(&m_window, QPoint(1, 1));
        host.reset();
    }

    // Items hold no tooltip of their own: a window makes one when an item first asks, and every item
    // of it shows its text there, in its place; an item that goes takes its tooltip down with it.
    void toolTipsShareOnePopupPerWindow()
    {
        QTest::failOnWarning(QRegularExpression(QStringLiteral(".")));
        QQuickWindow window;
        window.resize(480, 400);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QQmlComponent component(&m_engine);
        component.setData(tilesHost.toUtf8(), QUrl(QStringLiteral("qrc:/tst_plaintextviews/Tiles.qml")));
        QVERIFY2(component.isReady(), qPrintable(component.errorString()));
        std::unique_ptr<QQuickItem> tiles(qobject_cast<QQuickItem *>(component.create()));
        QVERIFY(tiles);
        tiles->setY(150);
        tiles->setParentItem(window.contentItem());
        const qsizetype before = toolTipsOf(m_engine).size();
        const auto popupItemsOf = [&window] {
            QList<QQuickItem *> popups;
            for (QQuickItem *item : itemsUnder(window.contentItem()))
                if (item->inherits("QQuickPopupItem"))
                    popups.append(item);
            return popups;
        };
        QVERIFY(popupItemsOf().isEmpty());

        const auto hover = [&](int index) {
            QQuickItem *name = itemsNamed(tiles.get(), "proofName").value(index);
            QVERIFY(name);
            QTest::mouseMove(&window, name->mapToScene(QPointF(name->width() / 2, 8)).toPoint());
        };
        QQuickItem *tip = nullptr;
        QTest::mouseMove(&window, QPoint(1, 1));
        hover(3);
        QTRY_VERIFY((tip = textItem(window.contentItem(), QStringLiteral("Proof 3"), true)) != nullptr);
        hover(17);
        QTRY_VERIFY((tip = textItem(window.contentItem(), QStringLiteral("Proof 17"), true)) != nullptr);
        QVERIFY(!textItem(window.contentItem(), QStringLiteral("Proof 3"), true));
        QCOMPARE(tip->property("textFormat").toInt(), 0); // PlainText
        QCOMPARE(popupItemsOf().size(), 1);
        QCOMPARE(toolTipsOf(m_engine).size(), before + 1);
        // Shown above the item it is for.
        QQuickItem *tile17 = itemsNamed(tiles.get(), "proofName").value(17);
        const QPointF tipBottom = tip->mapToScene(QPointF(0, tip->height()));
        QVERIFY(tipBottom.y() <= tile17->mapToScene(QPointF(0, 0)).y());

        tiles.reset();
        QTRY_VERIFY(!textItem(window.contentItem(), QStringLiteral("Proof 17"), true));
        QTest::mouseMove(&window, QPoint(1, 1));
    }
};

QTEST_MAIN(TestPlainTextViews)
#include "tst_plaintextviews.moc"
