// The panel as the editor shows it: the root view in a Qt Quick widget, on the fakes, with the
// pointer and the keys going through the widget as the editor hands them over (the widget passes
// its events to the scene without their times). Every click on a proof tile selects it, and a
// double click anywhere acts once; a control that disables or hides itself when pressed, or goes,
// leaves the keys' focus, with its ring, on the nearest control that stays, and the next Tab goes on
// from there; a menu's current entry stands out and a picker's rows read; and no QML warning comes,
// the focus ones of Qt Quick included.
#include "WorkflowExtension/Extensions/Theme.h"

#include "Support/ContrastRatio.h"
#include "Support/PanelWidget.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QScopeGuard>
#include <QStyleHints>
#include <QtTest>

using PanelWidget::findItem;
using PanelWidget::isInside;
using PanelWidget::Panel;

namespace {

QQuickWindow *windowNamed(const QString &name)
{
    for (QWindow *window : QGuiApplication::topLevelWindows())
        if (window->objectName() == name && window->isVisible())
            return qobject_cast<QQuickWindow *>(window);
    return nullptr;
}

// The second half of a double click as the editor's window gets it: the press as a double click,
// then the release.
void secondClick(const Panel &p, QPoint at)
{
    QTest::mouseDClick(p.quick, Qt::LeftButton, {}, at);
    QTest::mouseRelease(p.quick, Qt::LeftButton, {}, at);
}

} // namespace

class TestPanelInput : public QObject
{
    Q_OBJECT

    int m_doubleClickInterval = 0;

private slots:
    void initTestCase()
    {
        // A short interval, so that a pause that outlasts it is short too.
        QGuiApplication::styleHints()->setMouseDoubleClickInterval(150);
        m_doubleClickInterval = QGuiApplication::styleHints()->mouseDoubleClickInterval();
    }

    void init()
    {
        // Our QML files warn of nothing, and Qt Quick gives no focus warning.
        QTest::failOnWarning(QRegularExpression(QStringLiteral("\\.qml:")));
        QTest::failOnWarning(QRegularExpression(QStringLiteral("^QQuickItem: ")));
    }

    // Launch teaser, Brand film, Launch teaser again at the very same pixel: each click selects.
    // A click right after a click at the same place is the second half of a double click, which
    // selects once; after a pause the same spot selects again (the comments' retry). The right
    // button opens the tile's menu as often as it is clicked.
    void everyClickOnATileSelects_data()
    {
        QTest::addColumn<QSize>("panel");
        QTest::newRow("620x600") << QSize(620, 600);
        QTest::newRow("1400x900") << QSize(1400, 900);
    }
    void everyClickOnATileSelects()
    {
        QFETCH(QSize, panel);
        Panel p(panel);
        QTRY_VERIFY(p.item("proof p-1001") && p.item("proof p-1002"));
        const QPoint teaser = p.middleOf(p.item("proof p-1001"));
        const QPoint brandFilm = p.middleOf(p.item("proof p-1002"));
        auto &service = p.fakes.proofService;
        const auto pause = [this] {
            QElapsedTimer since;
            since.start();
            QTRY_VERIFY(since.hasExpired(m_doubleClickInterval + 50));
        };

        p.click(teaser);
        QTRY_COMPARE(p.selectedProof(), QStringLiteral("p-1001"));
        pause();
        p.click(brandFilm);
        QTRY_COMPARE(p.selectedProof(), QStringLiteral("p-1002"));
        pause();
        p.click(teaser);
        QTRY_COMPARE(p.selectedProof(), QStringLiteral("p-1001"));
        QCOMPARE(service.callCount("loadProof"), 3);

        // The selected tile again, after a pause: selected again, its comments loaded again for the
        // tile's store and for the reloaded record.
        pause();
        const int commentLoads = service.callCount("loadProofComments");
        p.click(teaser);
        QTRY_COMPARE(service.callCount("loadProof"), 4);
        QTRY_COMPARE(service.callCount("loadProofComments"), commentLoads + 2);

        // Twice fast, and a double click: one selection each. The interval is long for each second
        // press, so that a busy machine cannot space it from the first.
        const auto restore = qScopeGuard(
            [this] { QGuiApplication::styleHints()->setMouseDoubleClickInterval(m_doubleClickInterval); });
        const auto fast = [this](bool fast) {
            QGuiApplication::styleHints()->setMouseDoubleClickInterval(fast ? 60000 : m_doubleClickInterval);
        };
        pause();
        p.click(brandFilm);
        fast(true);
        p.click(brandFilm);
        QTRY_COMPARE(p.selectedProof(), QStringLiteral("p-1002"));
        fast(false);
        pause();
        // A double click as the editor's window gets it: a click, then the second press as a
        // double click.
        p.click(teaser);
        fast(true);
        QTest::mouseDClick(p.quick, Qt::LeftButton, {}, teaser);
        QTRY_COMPARE(p.selectedProof(), QStringLiteral("p-1001"));
        QTest::qWait(0);
        QCOMPARE(service.callCount("loadProof"), 6);
        fast(false);

        // The context menu, twice at one spot.
        for (int time = 0; time < 2; ++time) {
            p.click(brandFilm, Qt::RightButton);
            QTRY_VERIFY2(p.item("openEntry"), "menu not shown");
            p.key(Qt::Key_Escape);
            QTRY_VERIFY(!p.item("openEntry"));
        }
    }

    // › at 1 / 2 goes to 2 / 2 and disables itself: the keys go on at ‹, with its ring, and Tab goes
    // on from there to the range's end. Range end disables itself too: the keys go to range start.
    void pinAndRangeButtonsHandTheFocusOn()
    {
        Panel p({1400, 900});
        QTRY_VERIFY(p.item("proof p-1001"));
        p.click(p.middleOf(p.item("proof p-1001")));
        QTRY_VERIFY(p.item("commentCard_c-106", "nextPin"));
        QQuickItem *card = p.item("commentCard_c-106");
        QQuickItem *next = p.item("commentCard_c-106", "nextPin");
        QQuickItem *previous = p.item("commentCard_c-106", "previousPin");

        next->forceActiveFocus(Qt::TabFocusReason);
        p.key(Qt::Key_Space);
        QTRY_COMPARE(p.item("commentCard_c-106", "pinCounter")->property("text").toString(), QStringLiteral("2 / 2"));
        QTRY_COMPARE(p.focused(), previous);
        QVERIFY(p.ringShown(previous));

        QQuickItem *rangeEnd = p.item("commentCard_c-106", "rangeEnd");
        QQuickItem *rangeStart = p.item("commentCard_c-106", "rangeStart");
        QVERIFY(rangeEnd && rangeStart);
        p.key(Qt::Key_Tab);
        QTRY_COMPARE(p.focused(), rangeEnd);
        p.key(Qt::Key_Space);
        QTRY_COMPARE(p.focused(), rangeStart);
        QVERIFY(p.ringShown(rangeStart));
        QVERIFY(!rangeEnd->isEnabled());

        // Return goes back to the start, and the keys back to range end.
        p.key(Qt::Key_Return);
        QTRY_COMPARE(p.focused(), rangeEnd);
        // Tab from there stays in the card's row, it does not start at the top.
        QQuickItem *after = rangeEnd->nextItemInFocusChain(true);
        p.key(Qt::Key_Tab);
        QTRY_COMPARE(p.focused(), after);
        QVERIFY(isInside(p.focused(), card));
        // ‹ at 1 / 2 gives the keys to ›.
        previous->forceActiveFocus(Qt::TabFocusReason);
        p.key(Qt::Key_Space);
        QTRY_COMPARE(p.focused(), next);
        QVERIFY(p.ringShown(next));
    }

    // "Close reply" closes the box it stands in: the keys go to the reply button. Send pressed with
    // Space: the keys wait in the text while the reply goes, then go on at the reply button.
    void composerButtonsHandTheFocusOn()
    {
        Panel p({1400, 900});
        QTRY_VERIFY(p.item("proof p-1001"));
        p.click(p.middleOf(p.item("proof p-1001")));
        QTRY_VERIFY(p.item("commentCard_c-101", "replyButton"));
        QQuickItem *reply = p.item("commentCard_c-101", "replyButton");

        reply->forceActiveFocus(Qt::TabFocusReason);
        p.key(Qt::Key_Space);
        QTRY_VERIFY(p.item("commentCard_c-101", "closeReplyButton"));
        QQuickItem *close = p.item("commentCard_c-101", "closeReplyButton");
        close->forceActiveFocus(Qt::TabFocusReason);
        p.key(Qt::Key_Space);
        QTRY_COMPARE(p.focused(), reply);
        QVERIFY(p.ringShown(reply));
        QQuickItem *after = reply->nextItemInFocusChain(true);
        p.key(Qt::Key_Tab);
        QTRY_COMPARE(p.focused(), after);

        p.fakes.proofService.setMode("sendReply", FakeProofService::Mode::Hold);
        reply->forceActiveFocus(Qt::TabFocusReason);
        p.key(Qt::Key_Space);
        QTRY_VERIFY(p.item("commentCard_c-101", "replyEditor"));
        QQuickItem *editor = p.item("commentCard_c-101", "replyEditor");
        QTRY_VERIFY(editor->hasActiveFocus());
        QTest::keyClicks(p.quick, QStringLiteral("Thanks"));
        QQuickItem *send = p.item("commentCard_c-101", "sendButton");
        QTRY_VERIFY(send->isEnabled());
        send->forceActiveFocus(Qt::TabFocusReason);
        p.key(Qt::Key_Space);
        QTRY_COMPARE(p.fakes.proofService.heldCount("sendReply"), 1);
        QTRY_COMPARE(p.focused(), editor);
        QCOMPARE(p.fakes.proofService.releaseHeld("sendReply"), 1);
        QTRY_COMPARE(p.focused(), reply);
        QVERIFY(p.ringShown(reply));
        after = reply->nextItemInFocusChain(true);
        p.key(Qt::Key_Tab);
        QTRY_COMPARE(p.focused(), after);
    }

    // Both banners show for u-alice on Launch teaser. "Hide message" hides its banner: the keys go on
    // at the next control (the other banner's button, then the comments), not at the top.
    void hideMessageHandsTheFocusOn()
    {
        Panel p({1400, 900});
        QTRY_VERIFY(p.item("proof p-1001"));
        p.click(p.middleOf(p.item("proof p-1001")));
        QTRY_VERIFY(p.item("ownerMessage", "closeButton") && p.item("editorMessage", "closeButton"));
        QQuickItem *ownerClose = p.item("ownerMessage", "closeButton");
        QQuickItem *editorClose = p.item("editorMessage", "closeButton");
        QQuickItem *list = p.item("commentsContent");

        ownerClose->forceActiveFocus(Qt::TabFocusReason);
        p.key(Qt::Key_Space);
        QTRY_COMPARE(p.focused(), editorClose);
        QVERIFY(p.ringShown(editorClose));
        QVERIFY(!p.item("ownerMessage"));

        p.key(Qt::Key_Return);
        QTRY_VERIFY(!p.item("editorMessage"));
        QTRY_VERIFY(p.focused() && p.focused() != p.quick->quickWindow()->contentItem());
        QQuickItem *holder = p.focused();
        QVERIFY2(!list || isInside(holder, list), qPrintable(holder->objectName()));
        QVERIFY(holder->objectName() != QLatin1String("logo"));
        QQuickItem *after = holder->nextItemInFocusChain(true);
        p.key(Qt::Key_Tab);
        QTRY_COMPARE(p.focused(), after);
    }

    // Reload proofs disables itself, the header and the grid until the proofs are in: the keys wait
    // on the filters button beside it, Tab goes on from there, and the keys come back to Reload.
    void reloadHandsTheFocusToTheFilters()
    {
        Panel p({620, 600});
        QTRY_VERIFY(p.item("proof p-1001"));
        QQuickItem *reload = p.item("reloadButton");
        QQuickItem *filters = p.item("filtersMenuButton", "menuIconButton");
        QVERIFY(reload && filters);
        p.fakes.proofService.setMode("fetchProofsInFolder", FakeProofService::Mode::Hold);
        reload->forceActiveFocus(Qt::TabFocusReason);
        p.key(Qt::Key_Space);
        QTRY_COMPARE(p.fakes.proofService.heldCount("fetchProofsInFolder"), 1);
        QVERIFY(!reload->isEnabled());
        QTRY_COMPARE(p.focused(), filters);
        QVERIFY(p.ringShown(filters));

        // Tab from there goes on in the Tab order (not at the top, whose header is disabled).
        QQuickItem *after = filters->nextItemInFocusChain(true);
        QVERIFY(after != reload);
        p.key(Qt::Key_Tab);
        QTRY_COMPARE(p.focused(), after);
        p.key(Qt::Key_Tab, Qt::ShiftModifier);
        QTRY_COMPARE(p.focused(), filters);

        // The proofs are in: the keys that waited beside Reload come back to it.
        QCOMPARE(p.fakes.proofService.releaseHeld("fetchProofsInFolder"), 1);
        QTRY_VERIFY(reload->isEnabled());
        QTRY_COMPARE(p.focused(), reload);
        QVERIFY(p.ringShown(reload));
    }

    // Tab reaches the selected tile's Download button; Right moves the grid on, and the keys with
    // it, to the next tile, without a warning.
    void arrowsOnATileActionMoveToTheNextTile()
    {
        Panel p({1400, 900});
        QTRY_VERIFY(p.item("proof p-1001"));
        p.click(p.middleOf(p.item("proof p-1001")));
        QTRY_COMPARE(p.selectedProof(), QStringLiteral("p-1001"));
        QQuickItem *tile = p.item("proof p-1001");
        QTRY_VERIFY(p.item("proof p-1001", "downloadButton"));
        QQuickItem *download = p.item("proof p-1001", "downloadButton");
        tile->forceActiveFocus(Qt::TabFocusReason);
        p.key(Qt::Key_Tab);
        QTRY_COMPARE(p.focused(), download);
        p.key(Qt::Key_Right);
        QTRY_VERIFY(p.focused() && p.focused()->objectName().startsWith(QLatin1String("proof ")));
        QVERIFY(p.focused() != tile);
        QVERIFY(p.ringShown(p.focused()));
        QVERIFY(!download->activeFocusOnTab());
    }

    // The current entry of a menu opened from the keys is outlined in a colour that stands 3:1
    // against the menu, as drawn.
    void menuCurrentEntryStandsOut()
    {
        Panel p({1400, 900});
        QTRY_VERIFY(p.item("proof p-1001"));
        QQuickItem *filters = p.item("filtersMenuButton", "menuIconButton");
        filters->forceActiveFocus(Qt::TabFocusReason);
        p.key(Qt::Key_Space);
        QQuickItem *highlight = nullptr;
        for (int down = 0; down < 3 && !highlight; ++down) {
            p.key(Qt::Key_Down);
            QTRY_VERIFY(p.item("filtersMenuButton") != nullptr);
            QList<QQuickItem *> queue{p.quick->quickWindow()->contentItem()};
            for (int at = 0; at < queue.size(); ++at) {
                QQuickItem *candidate = queue.at(at);
                if (candidate->objectName() == QLatin1String("entryHighlight") && candidate->isVisible()
                    && candidate->property("border").value<QObject *>()
                    && candidate->property("border").value<QObject *>()->property("width").toReal() > 0)
                    highlight = candidate;
                queue.append(candidate->childItems());
            }
        }
        QVERIFY(highlight);
        QTRY_VERIFY(p.quick->grabFramebuffer().width() > 0);
        const QImage picture = p.quick->grabFramebuffer();
        const qreal ratio = picture.devicePixelRatio();
        const auto pixel = [&](QPointF local) {
            const QPointF at = highlight->mapToScene(local) * ratio;
            return picture.pixelColor(at.toPoint());
        };
        const QColor outline = pixel({1, highlight->height() / 2});
        const QColor menu = pixel({-3, highlight->height() / 2});
        QVERIFY2(contrast(outline, menu) >= 3.0, qPrintable(outline.name() + " on " + menu.name()));
        p.key(Qt::Key_Escape);
    }

    // The second half of a double click, and the third press of a triple click, reach nothing,
    // whatever came under the pointer since the first: Done on the first To-do card (the next card comes up under the pointer), "Hide message"
    // (the other banner's button comes up under it), the logo (stays). Each second half comes once
    // the first click's work is done, well inside a long double-click interval. Text keeps its
    // double click, and a click after the interval acts again.
    void aDoubleClickActsOnce()
    {
        QGuiApplication::styleHints()->setMouseDoubleClickInterval(60000);
        const auto restore = qScopeGuard(
            [this] { QGuiApplication::styleHints()->setMouseDoubleClickInterval(m_doubleClickInterval); });
        Panel p({1400, 900});
        QTRY_VERIFY(p.item("proof p-1001"));
        auto &service = p.fakes.proofService;
        p.click(p.middleOf(p.item("proof p-1001")));
        QTRY_COMPARE(service.callCount("loadProofComments"), 2); // the clicked proof's, then the reloaded one's
        QTRY_VERIFY(p.item("commentCard_c-101", "doneCheckBox_c-101") && p.item("commentCard_c-106"));
        QTRY_VERIFY(p.item("ownerMessage", "closeButton") && p.item("editorMessage", "closeButton"));
        QTRY_VERIFY(p.item("detailsRows")->height() > 0); // the list's rebuilt top is laid out
        const auto under = [](QQuickItem *item, QPoint at) { return item && item->contains(item->mapFromScene(at)); };

        // The list at its start, before and after the first click: the next card comes up in the
        // first one's place.
        QQuickItem *cards = p.item("commentCards");
        QVERIFY(QMetaObject::invokeMethod(cards, "positionViewAtBeginning"));
        const QPoint done = p.middleOf(p.item("commentCard_c-101", "doneCheckBox_c-101"));
        p.click(done);
        QTRY_VERIFY(!p.item("commentCard_c-101"));
        QVERIFY(QMetaObject::invokeMethod(cards, "positionViewAtBeginning"));
        QTRY_VERIFY2(under(p.item("commentCard_c-106", "doneCheckBox_c-106"), done),
                     qPrintable(QStringLiteral("%1,%2 / %3,%4").arg(done.x()).arg(done.y())
                                    .arg(p.middleOf(p.item("commentCard_c-106", "doneCheckBox_c-106")).x())
                                    .arg(p.middleOf(p.item("commentCard_c-106", "doneCheckBox_c-106")).y())));
        secondClick(p, done);
        // A triple click: its third press as the window gets it, a plain press.
        p.click(done);
        QCOMPARE(service.callCount("markCommentAs"), 1);
        QVERIFY(p.item("commentCard_c-106"));

        const QPoint hide = p.middleOf(p.item("ownerMessage", "closeButton"));
        p.click(hide);
        QTRY_VERIFY(!p.item("ownerMessage"));
        QTRY_VERIFY(under(p.item("editorMessage", "closeButton"), hide));
        secondClick(p, hide);
        p.click(hide);
        QVERIFY(p.item("editorMessage"));

        const auto opened = [&p] { return p.fakes.workspace.calls.filter(QStringLiteral("open ")).size(); };
        const QPoint logo = p.middleOf(p.item("logo"));
        p.click(logo);
        QTRY_COMPARE(opened(), 1);
        secondClick(p, logo);
        p.click(logo);
        QCOMPARE(opened(), 1);

        // A word of the proof search, double-clicked, is selected.
        auto *search = p.item("searchField");
        p.click(p.middleOf(search));
        QTRY_VERIFY(search->hasActiveFocus());
        QTest::keyClicks(p.quick, QStringLiteral("teaser brand"));
        QRectF letter;
        QMetaObject::invokeMethod(search, "positionToRectangle", Q_RETURN_ARG(QRectF, letter), Q_ARG(int, 2));
        const QPoint word = search->mapToScene(letter.center()).toPoint();
        p.click(word);
        secondClick(p, word);
        QTRY_COMPARE(search->property("selectedText").toString(), QStringLiteral("teaser"));

        // Past the interval, the logo opens again.
        QGuiApplication::styleHints()->setMouseDoubleClickInterval(m_doubleClickInterval);
        QElapsedTimer since;
        since.start();
        QTRY_VERIFY(since.hasExpired(m_doubleClickInterval + 50));
        p.click(logo);
        QTRY_COMPARE(opened(), 2);
    }

    // Done on the only To-do card: the empty view comes in place of the list, and the keys go to the
    // state picker, which stays, with its ring; Tab goes on from there.
    void doneOnTheLastCardHandsTheKeysToThePicker()
    {
        Panel p({1400, 900});
        QTRY_VERIFY(p.item("proof p-1002"));
        p.click(p.middleOf(p.item("proof p-1002")));
        QTRY_VERIFY(p.item("commentCard_c-201", "doneCheckBox_c-201"));
        QQuickItem *done = p.item("commentCard_c-201", "doneCheckBox_c-201");
        QQuickItem *picker = p.item("commentsHeader", "statePicker");
        QVERIFY(picker);
        done->forceActiveFocus(Qt::TabFocusReason);
        p.key(Qt::Key_Space);
        QTRY_VERIFY(p.item("commentsContent", "emptyMessage"));
        QTRY_COMPARE(p.focused(), picker);
        QVERIFY(p.ringShown(picker));
        QQuickItem *after = picker->nextItemInFocusChain(true);
        QVERIFY(after->objectName() != QLatin1String("logo"));
        p.key(Qt::Key_Tab);
        QTRY_COMPARE(p.focused(), after);
    }

    // Download pressed with Space in the attachments sheet: the sheet closes and the Attachment
    // button waits disabled for the download; the keys go on at the card's next control with its
    // ring, Tab goes on from there, and they come back to the button once the files are in.
    void attachmentsDownloadFromTheKeysHandsTheFocusOn()
    {
        Panel p({1400, 900});
        QTRY_VERIFY(p.item("proof p-1001"));
        p.click(p.middleOf(p.item("proof p-1001")));
        QTRY_VERIFY(p.item("commentCard_c-101", "attachmentsButton"));
        QQuickItem *card = p.item("commentCard_c-101");
        QQuickItem *button = p.item("commentCard_c-101", "attachmentsButton");
        FakeProofService::DownloadCallbacks download;
        p.fakes.proofService.downloadHandler = [&download](const FakeProofService::DownloadCallbacks &callbacks) {
            download = callbacks;
            callbacks.start();
        };

        button->forceActiveFocus(Qt::TabFocusReason);
        p.key(Qt::Key_Space);
        QQuickWindow *sheet = nullptr;
        QTRY_VERIFY((sheet = windowNamed(QStringLiteral("attachmentsSheet"))));
        QQuickItem *downloadButton = nullptr;
        QTRY_VERIFY((downloadButton = findItem(sheet->contentItem(), QStringLiteral("downloadButton"))));
        sheet->requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(sheet));
        if (!downloadButton->isEnabled()) {
            findItem(sheet->contentItem(), QStringLiteral("selectAllButton"))->forceActiveFocus(Qt::TabFocusReason);
            QTest::keyClick(sheet, Qt::Key_Space);
            QTRY_VERIFY(downloadButton->isEnabled());
        }
        sheet->requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(sheet));
        downloadButton->forceActiveFocus(Qt::TabFocusReason);
        QTest::keyClick(sheet, Qt::Key_Space);
        QTRY_VERIFY(!windowNamed(QStringLiteral("attachmentsSheet")));
        QTRY_VERIFY(!button->isEnabled());
        // The desktop gives the editor's window back its activation.
        p.window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&p.window));
        QTRY_VERIFY(p.focused() && p.focused() != button && isInside(p.focused(), card) && p.ringShown(p.focused()));
        QQuickItem *holder = p.focused();
        QQuickItem *after = holder->nextItemInFocusChain(true);
        p.key(Qt::Key_Tab);
        QTRY_COMPARE(p.focused(), after);
        p.key(Qt::Key_Tab, Qt::ShiftModifier);
        QTRY_COMPARE(p.focused(), holder);

        QVERIFY(download.success);
        download.success(QUrl::fromLocalFile(p.fakes.caches.path()));
        QTRY_VERIFY(button->isEnabled());
        QTRY_COMPARE(p.focused(), button);
        QVERIFY(p.ringShown(button));
    }

    // With the keys on "Filter comments", a proof picked by the pointer: the button does nothing
    // while the comments load, but keeps the keys and its ring; then it opens its menu again.
    void filterCommentsKeepsTheKeysWhileCommentsLoad()
    {
        Panel p({1400, 900});
        QTRY_VERIFY(p.item("proof p-1001") && p.item("proof p-1002"));
        p.click(p.middleOf(p.item("proof p-1001")));
        QTRY_VERIFY(p.item("commentCard_c-101"));
        QQuickItem *filters = p.item("filterButton", "menuIconButton");
        QQuickItem *footerButton = p.item("filterButton");
        QVERIFY(filters && footerButton);
        filters->forceActiveFocus(Qt::TabFocusReason);
        QVERIFY(p.ringShown(filters));

        p.fakes.proofService.setMode("loadProofComments", FakeProofService::Mode::Hold);
        p.click(p.middleOf(p.item("proof p-1002")));
        QTRY_COMPARE(p.fakes.proofService.heldCount("loadProofComments"), 1);
        QTRY_VERIFY(!footerButton->property("acting").toBool());
        QCOMPARE(p.focused(), filters);
        QVERIFY(p.ringShown(filters));
        p.key(Qt::Key_Space);
        QVERIFY(!footerButton->property("menuOpen").toBool());
        QQuickItem *after = filters->nextItemInFocusChain(true);
        p.key(Qt::Key_Tab);
        QTRY_COMPARE(p.focused(), after);
        p.key(Qt::Key_Tab, Qt::ShiftModifier);
        QTRY_COMPARE(p.focused(), filters);

        QCOMPARE(p.fakes.proofService.releaseHeld("loadProofComments"), 1);
        QTRY_VERIFY(footerButton->property("acting").toBool());
        p.key(Qt::Key_Space);
        QTRY_VERIFY(footerButton->property("menuOpen").toBool());
        p.key(Qt::Key_Escape);
        QTRY_COMPARE(p.focused(), filters);
    }

    // Once the keys have left a tile's action row, Tab from the proof search comes back to the tile,
    // then to its actions; Shift+Tab from Download goes back to the tile.
    void tabReachesTheTileThenItsActions()
    {
        Panel p({1400, 900});
        QTRY_VERIFY(p.item("proof p-1001"));
        p.click(p.middleOf(p.item("proof p-1001")));
        QTRY_COMPARE(p.selectedProof(), QStringLiteral("p-1001"));
        QQuickItem *tile = p.item("proof p-1001");
        QTRY_VERIFY(p.item("proof p-1001", "downloadButton") && p.item("proof p-1001", "openButton"));
        QQuickItem *download = p.item("proof p-1001", "downloadButton");
        QQuickItem *open = p.item("proof p-1001", "openButton");
        QQuickItem *search = p.item("searchField");

        tile->forceActiveFocus(Qt::TabFocusReason);
        p.key(Qt::Key_Tab);
        QTRY_COMPARE(p.focused(), download);
        p.key(Qt::Key_Tab);
        QTRY_COMPARE(p.focused(), open);
        // Out of the grid, and back in from the search.
        for (int step = 0; step < 10 && isInside(p.focused(), tile); ++step)
            p.key(Qt::Key_Tab);
        QVERIFY(!isInside(p.focused(), tile));
        search->forceActiveFocus(Qt::TabFocusReason);
        p.key(Qt::Key_Tab);
        QTRY_COMPARE(p.focused(), tile);
        QVERIFY(p.ringShown(tile));
        p.key(Qt::Key_Tab);
        QTRY_COMPARE(p.focused(), download);
        p.key(Qt::Key_Tab, Qt::ShiftModifier);
        QTRY_COMPARE(p.focused(), tile);
        QVERIFY(p.ringShown(tile));
        p.key(Qt::Key_Tab, Qt::ShiftModifier);
        QTRY_COMPARE(p.focused(), search);
    }

    // Logout chosen from the keys in the profile menu: LOGIN has the keys, with its ring.
    void logoutFromTheKeysShowsTheRingOnLogin()
    {
        Panel p({1400, 900});
        QTRY_VERIFY(p.item("profileMenuButton", "menuIconButton"));
        QQuickItem *profile = p.item("profileMenuButton", "menuIconButton");
        profile->forceActiveFocus(Qt::TabFocusReason);
        p.key(Qt::Key_Space);
        QTRY_VERIFY(p.item("profileMenuButton")->property("menuOpen").toBool());
        auto *menu = p.item("profileMenuButton")->property("menu").value<QObject *>();
        QVERIFY(menu);
        const auto current = [menu] {
            QQuickItem *entry = nullptr;
            QMetaObject::invokeMethod(menu, "itemAt", Q_RETURN_ARG(QQuickItem *, entry),
                                      Q_ARG(int, menu->property("currentIndex").toInt()));
            return entry ? entry->property("text").toString() : QString();
        };
        for (int down = 0; down < 12 && current() != QLatin1String("Logout"); ++down)
            p.key(Qt::Key_Down);
        QCOMPARE(current(), QStringLiteral("Logout"));
        p.key(Qt::Key_Return);
        QQuickItem *login = nullptr;
        QTRY_VERIFY((login = p.item("loginButton")));
        QTRY_COMPARE(p.focused(), login);
        QVERIFY(p.ringShown(login));
    }

    // The rows of both drop-down pickers, the highlighted one included, have their text at 4.5:1 at
    // least against what lies under it.
    void pickerRowsAreReadable_data()
    {
        QTest::addColumn<QString>("scope");
        QTest::addColumn<QString>("picker");
        QTest::newRow("comment state") << "commentsHeader" << "statePicker";
        QTest::newRow("folder") << "dashboardHeader" << "folderPicker";
    }
    void pickerRowsAreReadable()
    {
        QFETCH(QString, scope);
        QFETCH(QString, picker);
        Panel p({1400, 900});
        QTRY_VERIFY(p.item("proof p-1001"));
        p.click(p.middleOf(p.item("proof p-1001")));
        QTRY_VERIFY(p.item("commentCard_c-101"));
        QQuickItem *box = p.item(scope, picker);
        QVERIFY(box);
        box->forceActiveFocus(Qt::TabFocusReason);
        p.key(Qt::Key_Space);
        auto *popup = box->property("popup").value<QObject *>();
        QTRY_VERIFY(popup && popup->property("opened").toBool());
        p.key(Qt::Key_Down);
        const QColor menu = popup->property("background").value<QQuickItem *>()->property("color").value<QColor>();
        QList<QQuickItem *> rows;
        QList<QQuickItem *> queue{p.quick->quickWindow()->contentItem()};
        for (int at = 0; at < queue.size(); ++at) {
            if (queue.at(at)->objectName() == QLatin1String("pickerEntry") && queue.at(at)->isVisible())
                rows.append(queue.at(at));
            queue.append(queue.at(at)->childItems());
        }
        QVERIFY(rows.size() >= 3);
        int highlighted = 0;
        for (QQuickItem *row : rows) {
            const QColor text = row->property("contentItem").value<QQuickItem *>()->property("color").value<QColor>();
            auto *fill = row->property("background").value<QQuickItem *>();
            const QColor fillColour = fill->property("color").value<QColor>();
            const QColor under = fill->isVisible() && fillColour.alpha() > 0 ? fillColour : menu;
            highlighted += row->property("highlighted").toBool() ? 1 : 0;
            QVERIFY2(contrast(text, under) >= 4.5,
                     qPrintable(row->property("text").toString() + ": " + text.name() + " on " + under.name()));
        }
        QCOMPARE(highlighted, 1);
        p.key(Qt::Key_Escape);
        QTRY_VERIFY(!popup->property("visible").toBool());
    }
};

QTEST_MAIN(TestPanelInput)
#include "tst_panelinput.moc"
