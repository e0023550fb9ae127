// Every view that shows a text from outside (a proof's name and format, its messages, an author's
// e-mail, the signed-in user's, an attachment's or an upload's file name), fed markup that names a
// device, a named pipe and a local picture (in lower and upper case) or characters that reorder the
// text, shown in a real window and hovered with the pointer until its tooltip shows (or its menu or
// sheet opened): the text reads as it came, in plain text, in the order it was written, and nothing
// it names is opened. A view that rendered the markup would open the file at once
// (a watchdog-free pipe: its readers never block, they are counted).
#include "Comments/CommentFixtures.h"

#include "ExportApplication/Components/UploadProgress/ProgressWindow.h"
#include "WorkflowExtension/Components/Comments/CommentsPanelViewModel.h"
#include "WorkflowExtension/Components/Dashboard/DashboardViewModel.h"
#include "WorkflowExtension/Controllers/Environment.h"
#include "WorkflowExtension/Models/SelectedProofModel.h"

#include "Halvane/FileNames.h"
#include "Halvane/Models/CommentFiles.h"
#include "Platform/NotificationCenter.h"
#include "Platform/Quick/LocalResourceGate.h"
#include "Platform/Quick/PlainToolTip.h"
#include "Platform/VisibleText.h"

#include "Support/FakeServices.h"
#include "Support/SampleSession.h"
#include "Support/WatchedFiles.h"

#include <QGuiApplication>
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
const QString commentsFooterHost = QStringLiteral(R"(
import QtQuick
import Quorvella.Extension
CommentsFooterView { width: 420 }
)");
const QString dashboardFooterHost = QStringLiteral(R"(
import QtQuick
import Quorvella.Extension
DashboardFooterView { width: 420 }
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

// The attachments sheet, while it is open.
QQuickWindow *sheetWindow()
{
    for (QWindow *window : QGuiApplication::topLevelWindows())
        if (window->objectName() == u"attachmentsSheet" && window->isVisible())
            return qobject_cast<QQuickWindow *>(window);
    return nullptr;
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
    Platform::NotificationCenter m_notifications;
    QQuickWindow m_window;
    QQmlEngine m_engine;
    Platform::LocalResourceGate *m_gate = nullptr;

private:
    // The tiles of proof names, shown in `window` below its top; none when they cannot be made.
    std::unique_ptr<QQuickItem> showTiles(QQuickWindow &window)
    {
        window.resize(480, 400);
        window.show();
        if (!QTest::qWaitForWindowExposed(&window))
            return {};
        QQmlComponent component(&m_engine);
        component.setData(tilesHost.toUtf8(), QUrl(QStringLiteral("qrc:/tst_plaintextviews/Tiles.qml")));
        if (!component.isReady()) {
            qWarning().noquote() << component.errorString();
            return {};
        }
        std::unique_ptr<QQuickItem> tiles(qobject_cast<QQuickItem *>(component.create()));
        if (tiles) {
            tiles->setY(150);
            tiles->setParentItem(window.contentItem());
        }
        return tiles;
    }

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
            {"upper-case markup", "ann@example.com<IMG SRC=\"" + picture + "\">"},
            // Read in the order it was written, not as "Launch exe.mov teaser".
            {"reordering", QStringLiteral("Launch \u202Evom.exe\u202C teaser")},
        };
        for (const char *view : {"proof details name", "proof details format", "owner message", "editor message",
                                 "comment author", "reply author", "users sub-menu", "attachments sheet",
                                 "proof tile name", "upload ring", "profile menu", "export upload", "export window"}) {
            for (const auto &[sample, hostile] : samples) {
                if (m_devicePath.isEmpty() && qstrcmp(sample, "device") == 0)
                    continue;
                // These hosts hand the text to the view themselves; the models that feed them in the
                // programs are checked on their own.
                if (qstrcmp(sample, "reordering") == 0
                    && (qstrcmp(view, "proof tile name") == 0 || qstrcmp(view, "upload ring") == 0
                        || qstrcmp(view, "export upload") == 0))
                    continue;
                QTest::addRow("%s, %s", view, sample) << QString::fromLatin1(view) << hostile;
            }
        }
    }

    void outsideTextIsShownAsItCame()
    {
        QFETCH(QString, view);
        QFETCH(QString, hostile);
        QTest::failOnWarning(QRegularExpression(QStringLiteral(".")));

        // The view, fed the text.
        auto environment = std::make_unique<Environment>(m_fakes.services);
        std::unique_ptr<CommentsPanelViewModel> panel;
        std::unique_ptr<DashboardViewModel> dashboard;
        std::unique_ptr<ProgressWindow> exportWindow;
        QString qml = tileHost;
        QVariantMap properties{{QStringLiteral("hostile"), hostile}};
        Halvane::Session session = aliceSession();
        if (view == u"profile menu")
            session.user.email = hostile;
        m_fakes.sessionStore.setSession(session);
        const bool inComments = view.startsWith(u"proof details") || view.endsWith(u"message")
                             || view.startsWith(u"comment") || view.startsWith(u"reply") || view == u"users sub-menu"
                             || view == u"attachments sheet";
        if (inComments) {
            Halvane::QVFile file;
            file.id = QStringLiteral("f1");
            file.name = hostile;
            file.downloadable = true;
            m_fakes.proofService.comments = {
                with(comment(QStringLiteral("c1")), [&](auto &c) { c.user.email = hostile; c.attachments = {file}; }),
                with(comment(QStringLiteral("r1"), QStringLiteral("c1")), [&](auto &c) { c.user.email = hostile; }),
            };
            for (auto &c : m_fakes.proofService.comments)
                c.proofId = QStringLiteral("p1");
            panel = std::make_unique<CommentsPanelViewModel>(*environment);
            panel->setSelectedStateOption(QStringLiteral("All"));
            Halvane::Proof proof;
            proof.id = QStringLiteral("p1");
            proof.name = view == u"proof details name" ? hostile : QStringLiteral("Launch teaser");
            proof.fileExtension = view == u"proof details format" ? hostile : QStringLiteral("mov");
            proof.messageToOwners = hostile;
            proof.messageToEditor = hostile;
            proof.ownerUserIds = {session.user.id};
            proof.editorUserIds = {session.user.id};
            environment->selectedProofModel()->setProof(proof);
            qml = view == u"users sub-menu" ? commentsFooterHost : commentsHost;
            properties = {{QStringLiteral("panel"), QVariant::fromValue(panel.get())}};
        } else if (view == u"upload ring") {
            qml = uploadRingHost;
        } else if (view == u"profile menu") {
            dashboard = std::make_unique<DashboardViewModel>(*environment);
            qml = dashboardFooterHost;
            properties = {{QStringLiteral("dashboard"), QVariant::fromValue(dashboard.get())}};
        } else if (view == u"export upload") {
            qml = exportUploadsHost;
        }
        std::unique_ptr<QQuickItem> host;
        QQuickWindow *window = &m_window;
        if (view == u"export window") {
            exportWindow = std::make_unique<ProgressWindow>(QStringLiteral("u1"), hostile, m_notifications);
            exportWindow->show();
            window = &exportWindow->window();
            QVERIFY(QTest::qWaitForWindowExposed(window));
        } else {
            QQmlComponent component(&m_engine);
            component.setData(qml.toUtf8(), QUrl(QStringLiteral("qrc:/tst_plaintextviews/Host.qml")));
            QVERIFY2(component.isReady(), qPrintable(component.errorString()));
            host.reset(qobject_cast<QQuickItem *>(component.createWithInitialProperties(properties)));
            QVERIFY(host);
            host->setParentItem(m_window.contentItem());
        }

        // Shown: the text as it came, with nothing reordering it.
        QString shownText = Platform::visibleText(hostile);
        if (view == u"proof details format")
            shownText = Platform::visibleText(hostile.toUpper());
        else if (view.startsWith(u"export"))
            shownText = QStringLiteral("Uploading ") + Halvane::visibleFileName(hostile);
        else if (view == u"attachments sheet") {
            Halvane::QVFile file;
            file.name = hostile;
            shownText = Halvane::FileItem(file).fileName(); // the extension has a column of its own
        }

        // Menus and the sheet show the text once opened.
        if (view == u"users sub-menu" || view == u"profile menu") {
            QQuickItem *button = nullptr;
            QTRY_VERIFY((button = itemsNamed(host.get(), view == u"profile menu" ? "profileMenuButton" : "filterButton")
                                      .value(0)) != nullptr);
            // The filter button stays enabled while comments load, but opens nothing until they are in.
            QTRY_VERIFY(button->isEnabled() && button->property("acting").toBool());
            QTest::mouseClick(&m_window, Qt::LeftButton, {}, button->mapToScene(QPointF(8, 8)).toPoint());
            if (view == u"users sub-menu") {
                // The filter entry (the order has one of the same name), which opens the users.
                auto *menu = host->property("menu").value<QObject *>();
                QVERIFY(menu);
                QQuickItem *commentedBy = nullptr;
                QTRY_VERIFY(QMetaObject::invokeMethod(menu, "itemAt", Q_RETURN_ARG(QQuickItem *, commentedBy), Q_ARG(int, 5))
                            && commentedBy && commentedBy->isVisible() && commentedBy->isEnabled());
                QCOMPARE(commentedBy->property("text").toString(), QStringLiteral("Commented by"));
                auto *users = commentedBy->property("subMenu").value<QObject *>();
                QVERIFY(users);
                QVERIFY(QMetaObject::invokeMethod(users, "open"));
            }
            QQuickItem *entry = nullptr;
            QTRY_VERIFY((entry = textItem(m_window.contentItem(), shownText, true)) != nullptr);
            QCOMPARE(entry->property("text").toString(), shownText);
            QCOMPARE(entry->property("textFormat").toInt(), 0); // PlainText
        } else if (view == u"attachments sheet") {
            QQuickItem *button = nullptr;
            QTRY_VERIFY((button = itemsNamed(host.get(), "attachmentsButton").value(0)) != nullptr && button->isVisible());
            QTest::mouseClick(&m_window, Qt::LeftButton, {}, button->mapToScene(QPointF(8, 8)).toPoint());
            QTRY_VERIFY((window = sheetWindow()) != nullptr);
            QVERIFY(QTest::qWaitForWindowExposed(window));
            QQuickItem *name = nullptr;
            QTRY_VERIFY((name = textItem(window->contentItem(), shownText, false)) != nullptr);
            QCOMPARE(name->property("text").toString(), shownText);
            QCOMPARE(name->property("textFormat").toInt(), 0); // PlainText
        } else {
            const char *labelName = view.startsWith(u"proof details format") ? "value3"
                                  : view.startsWith(u"proof")                ? "proofName"
                                  : view.endsWith(u"message")                ? "message"
                                  : view == u"upload ring"                   ? "uploadRing"
                                  : view.startsWith(u"export")               ? nullptr
                                                                             : "authorEmail";
            QQuickItem *root = view.endsWith(u"message")
                                   ? itemsNamed(host.get(), view == u"owner message" ? "ownerMessage" : "editorMessage").value(0)
                                   : host ? host.get() : window->contentItem();
            QVERIFY(root);
            QList<QQuickItem *> labels;
            QTRY_VERIFY((labels = labelName ? itemsNamed(root, labelName)
                                            : QList<QQuickItem *>{textItem(root, shownText, false)})
                            .value(0) != nullptr);
            // The card's first e-mail is its comment's, the second its reply's.
            QQuickItem *hovered = view == u"reply author" ? labels.value(1) : labels.value(0);
            QVERIFY(hovered);
            QTRY_VERIFY(hovered->isVisible());
            if (view != u"upload ring") {
                QCOMPARE(hovered->property("text").toString(), shownText);
                QCOMPARE(hovered->property("textFormat").toInt(), 0); // PlainText
            }
            QVERIFY(!window->grabWindow().isNull());

            // Hovered until its tooltip shows the text, as it came (banners have none: they show it whole).
            if (!view.endsWith(u"message")) {
                QTest::mouseMove(window, QPoint(1, 1));
                QTest::mouseMove(window, hovered->mapToScene(QPointF(8, hovered->height() / 2)).toPoint());
                QQuickItem *tip = nullptr;
                QTRY_VERIFY((tip = textItem(window->contentItem(), shownText, true)) != nullptr);
                QCOMPARE(tip->property("text").toString(), shownText);
                QCOMPARE(tip->property("textFormat").toInt(), 0); // PlainText
            }
        }
        QVERIFY(!window->grabWindow().isNull());

        // Every text that holds the markup, in any case, draws it as plain text.
        for (QQuickWindow *shown : {&m_window, window}) {
            for (QQuickItem *item : itemsUnder(shown->contentItem())) {
                if (isText(item) && item->property("text").toString().contains(u"<img", Qt::CaseInsensitive))
                    QVERIFY2(item->property("textFormat").toInt() == 0, // PlainText
                             qPrintable(QStringLiteral("%1 \"%2\"").arg(QString::fromLatin1(item->metaObject()->className()),
                                                                          item->property("text").toString())));
            }
        }
        // Nothing the markup names was opened.
        QCOMPARE(m_pipe->takeOpens(), 0);
        QCOMPARE(m_deviceOpens->takeOpens(), 0);
        QCOMPARE(m_pictureOpens->takeOpens(), 0);

        QTest::mouseMove(&m_window, QPoint(1, 1));
        QTest::keyClick(&m_window, Qt::Key_Escape);
        QTest::keyClick(&m_window, Qt::Key_Escape);
        host.reset();
        exportWindow.reset();
        QTRY_VERIFY(!sheetWindow());
        m_fakes.sessionStore.setSession(std::nullopt);
    }

    // Items hold no tooltip of their own: a window makes one when an item first asks, and every item
    // of it shows its text there, in its place; an item that goes takes its tooltip down with it.
    void toolTipsShareOnePopupPerWindow()
    {
        QTest::failOnWarning(QRegularExpression(QStringLiteral(".")));
        QQuickWindow window;
        std::unique_ptr<QQuickItem> tiles = showTiles(window);
        QVERIFY(tiles);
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
    // An item taken out of its window while its tooltip waits out its delay (a list dropping the row
    // under a pointer that stays put) lets go of the window's tooltip at once: nothing is left to
    // open later without a window, which warns when the delay runs out before the item goes (a slow
    // machine, valgrind). Back in its window under the pointer, the item's tooltip shows again.
    void aToolTipGoesWithItsItemOutOfTheWindow()
    {
        QTest::failOnWarning(QRegularExpression(QStringLiteral(".")));
        QQuickWindow window;
        std::unique_ptr<QQuickItem> tiles = showTiles(window);
        QVERIFY(tiles);
        QQuickItem *name = itemsNamed(tiles.get(), "proofName").value(3);
        QVERIFY(name);
        auto *toolTip = qobject_cast<Platform::PlainToolTipAttached *>(
            qmlAttachedPropertiesObject<Platform::PlainToolTip>(name, false));
        QVERIFY(toolTip);
        QTest::mouseMove(&window, QPoint(1, 1));
        QTest::mouseMove(&window, name->mapToScene(QPointF(name->width() / 2, 8)).toPoint());
        QTRY_VERIFY(toolTip->popup());

        tiles->setParentItem(nullptr);
        QVERIFY(!toolTip->popup());

        tiles->setParentItem(window.contentItem());
        QTRY_VERIFY(textItem(window.contentItem(), QStringLiteral("Proof 3"), true));
        QCOMPARE(toolTip->popup()->property("parent").value<QQuickItem *>(), name);
        QTest::mouseMove(&window, QPoint(1, 1));
    }

    // However long a text from outside, its tooltip keeps to a corner of the window and a message
    // banner to a tenth of it: the comments stay in reach, and the banner's message scrolls to its end.
    void longTextsKeepToTheirPlace()
    {
        QTest::failOnWarning(QRegularExpression(QStringLiteral(".")));
        QString longText;
        for (int word = 0; longText.size() < 100'000; ++word)
            longText += QStringLiteral("word%1 ").arg(word);

        // A tile's tooltip.
        {
            QQmlComponent component(&m_engine);
            component.setData(tileHost.toUtf8(), QUrl(QStringLiteral("qrc:/tst_plaintextviews/Host.qml")));
            QVERIFY2(component.isReady(), qPrintable(component.errorString()));
            std::unique_ptr<QQuickItem> host(qobject_cast<QQuickItem *>(
                component.createWithInitialProperties({{QStringLiteral("hostile"), longText}})));
            QVERIFY(host);
            host->setY(300);
            host->setParentItem(m_window.contentItem());
            QQuickItem *name = itemsNamed(host.get(), "proofName").value(0);
            QVERIFY(name);
            QTest::mouseMove(&m_window, QPoint(1, 1));
            QTest::mouseMove(&m_window, name->mapToScene(QPointF(8, 8)).toPoint());
            QQuickItem *tip = nullptr;
            QTRY_VERIFY((tip = textItem(m_window.contentItem(), longText, true)) != nullptr);
            QQuickItem *popup = tip->parentItem();
            QVERIFY(popup->inherits("QQuickPopupItem"));
            QVERIFY2(popup->width() <= 440 && popup->height() <= m_window.height() / 3,
                     qPrintable(QStringLiteral("%1 x %2").arg(popup->width()).arg(popup->height())));
            QTest::mouseMove(&m_window, QPoint(1, 1));
        }

        // The owners' and editors' banners over the comments.
        auto environment = std::make_unique<Environment>(m_fakes.services);
        m_fakes.sessionStore.setSession(aliceSession());
        m_fakes.proofService.comments = {comment(QStringLiteral("c1"))};
        m_fakes.proofService.comments.first().proofId = QStringLiteral("p1");
        auto panel = std::make_unique<CommentsPanelViewModel>(*environment);
        panel->setSelectedStateOption(QStringLiteral("All"));
        Halvane::Proof proof;
        proof.id = QStringLiteral("p1");
        proof.name = QStringLiteral("Launch teaser");
        proof.fileExtension = QStringLiteral("mov");
        proof.messageToOwners = longText;
        proof.messageToEditor = longText;
        proof.ownerUserIds = {QStringLiteral("u-alice")};
        proof.editorUserIds = {QStringLiteral("u-alice")};
        environment->selectedProofModel()->setProof(proof);
        QQmlComponent component(&m_engine);
        component.setData(commentsHost.toUtf8(), QUrl(QStringLiteral("qrc:/tst_plaintextviews/Host.qml")));
        QVERIFY2(component.isReady(), qPrintable(component.errorString()));
        std::unique_ptr<QQuickItem> host(qobject_cast<QQuickItem *>(
            component.createWithInitialProperties({{QStringLiteral("panel"), QVariant::fromValue(panel.get())}})));
        QVERIFY(host);
        host->setParentItem(m_window.contentItem());
        QQuickItem *cards = nullptr;
        QTRY_VERIFY((cards = itemsNamed(host.get(), "commentCards").value(0)) != nullptr);
        for (const char *bannerName : {"ownerMessage", "editorMessage"}) {
            QQuickItem *banner = itemsNamed(host.get(), bannerName).value(0);
            QVERIFY(banner);
            QTRY_VERIFY(banner->isVisible());
            QVERIFY2(banner->height() <= m_window.height() / 10 + 80, qPrintable(QString::number(banner->height())));
            QQuickItem *message = itemsNamed(banner, "messageView").value(0);
            QVERIFY(message);
            QCOMPARE(itemsNamed(banner, "message").value(0)->property("text").toString(), longText);
            // Scrolled to its end, the message's last line shows.
            const qreal end = message->property("contentHeight").toReal() - message->height();
            QVERIFY(end > 0);
            QVERIFY(message->property("interactive").toBool());
            message->setProperty("contentY", end);
            QCOMPARE(message->property("contentY").toReal(), end);
        }
        QTRY_VERIFY2(cards->height() >= 200, qPrintable(QString::number(cards->height())));
        host.reset();
        m_fakes.sessionStore.setSession(std::nullopt);
    }
};

QTEST_MAIN(TestPlainTextViews)
#include "tst_plaintextviews.moc"
