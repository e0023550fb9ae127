// The panel as the editor shows it: the root view in a Qt Quick widget, on the fakes, with the
// pointer and the keys going through the widget as the editor hands them over (the widget passes
// its events to the scene without their times). Every click on a proof tile selects it, a double
// click selects once; a control that disables or hides itself when pressed leaves the keys' focus,
// with its ring, on the nearest control, and the next Tab goes on from there; a menu's current
// entry stands out; and no QML warning comes, the focus ones of Qt Quick included.
#include "WorkflowExtension/Extensions/Theme.h"

#include "Support/ContrastRatio.h"
#include "Support/PanelWidget.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QStyleHints>
#include <QtTest>

using PanelWidget::isInside;
using PanelWidget::Panel;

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

        // The selected tile again, after a pause: selected again, its loaded comments not asked for
        // again.
        pause();
        const int commentLoads = service.callCount("loadProofComments");
        p.click(teaser);
        QTRY_COMPARE(service.callCount("loadProof"), 4);
        QCOMPARE(service.callCount("loadProofComments"), commentLoads);

        // Twice fast, and a double click: one selection each.
        pause();
        p.click(brandFilm);
        p.click(brandFilm);
        QTRY_COMPARE(p.selectedProof(), QStringLiteral("p-1002"));
        pause();
        // A double click as the editor's window gets it: a click, then the second press as a
        // double click.
        p.click(teaser);
        QTest::mouseDClick(p.quick, Qt::LeftButton, {}, teaser);
        QTRY_COMPARE(p.selectedProof(), QStringLiteral("p-1001"));
        QTest::qWait(0);
        QCOMPARE(service.callCount("loadProof"), 6);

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
};

QTEST_MAIN(TestPanelInput)
#include "tst_panelinput.moc"
