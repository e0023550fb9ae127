// Where the comments list stays as the editor shows it, on a proof with thousands of comments,
// with the pointer, the wheel and the keys going through the Qt Quick widget: the keys stay in the
// text being written while the list scrolls away; a list read away from that text stays where it
// is read when the panel changes under it; and the text or the control that has the keys stays in
// sight across a resize and while the composer grows under it. Any QML warning fails.

#include "CommentsListPanel.h"

#include <QtTest>

using namespace CommentsList;

class TestCommentsListReading : public QObject
{
    Q_OBJECT

private slots:
    void init() { failOnQmlWarnings(); }

    // Written in on the second card, the list taken away from it and back (the thumb, or the wheel
    // further down than up), or typed in while away: the keys stay in the text, the typing lands
    // there with what was written, the text comes back into sight, and Tab goes on inside the card.
    void theKeysStayInTheTextWhileTheListScrollsAway_data()
    {
        QTest::addColumn<QString>("away");
        QTest::newRow("thumb to the end and back") << "thumb";
        QTest::newRow("wheel down 40, up 80") << "wheel";
        QTest::newRow("typed while away") << "typed away";
    }
    void theKeysStayInTheTextWhileTheListScrollsAway()
    {
        QFETCH(QString, away);
        ListPanel p({800, 720});
        QVERIFY(p.open());
        QQuickItem *editor = p.writeInSecondCard(QStringLiteral("Hold the logo"));
        QVERIFY(editor);
        QQuickItem *second = p.card(1);

        const QPointer<QQuickItem> written(editor);
        if (away == QLatin1String("wheel")) {
            p.wheel(-40, p.overList());
            QCOMPARE(p.rest(), QString());
            QTRY_VERIFY(!p.card(1));
            p.wheel(80, p.overList());
        } else {
            p.dragThumb(true);
            QCOMPARE(p.rest(), QString());
            QTRY_VERIFY(!p.card(1));
            if (away == QLatin1String("thumb"))
                p.dragThumb(false);
        }
        QCOMPARE(p.rest(), QString());
        QVERIFY(written);
        QCOMPARE(p.focused(), editor);
        QTest::keyClicks(p.quick, QStringLiteral("XYZ"));
        QCOMPARE(editor->property("text").toString(), QStringLiteral("Hold the logoXYZ"));
        p.settle();
        QTRY_VERIFY(p.sceneRect(p.list()).contains(p.sceneRect(editor)));
        QCOMPARE(p.card(1), second);
        QCOMPARE(p.layoutFault(), QString());
        p.key(Qt::Key_Tab);
        QTRY_VERIFY(p.focused() && p.focused() != editor && PanelWidget::isInside(p.focused(), second));
    }

    // Written in on the second card, then read elsewhere (the wheel turned 30 notches down) or left
    // in sight at the list's lower edge; then the list changes under the user: the details
    // collapsed, "Message to owner" closed, the split dragged, or the keys gone from the panel and
    // back. Read elsewhere, the list stays where the user reads; in sight, the text stays in sight.
    // Either way the keys stay in the text, and what is typed lands there and brings it into sight.
    void theListStaysWhereTheUserReads_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<bool>("away");
        for (const char *change : {"details collapsed", "owner message closed", "split dragged narrower",
                                   "split dragged wider", "keys gone and back"})
            for (const bool away : {true, false})
                QTest::addRow("%s, %s", change, away ? "read elsewhere" : "text in sight")
                    << QString::fromLatin1(change) << away;
    }
    void theListStaysWhereTheUserReads()
    {
        QFETCH(QString, change);
        QFETCH(bool, away);
        ListPanel p({1400, 900});
        QVERIFY(p.open());
        // Long enough to wrap anew at each width of the pane.
        const QString draft = QStringLiteral("Hold the logo two more seconds, the colour drifts warm in the second "
                                             "half and the title comes in a beat late after the cut");
        QQuickItem *editor = p.writeInSecondCard(draft);
        QVERIFY(editor);
        QCOMPARE(p.rest(), QString());
        const auto inSight = [&] {
            p.settle();
            return p.card(1) && p.sceneRect(p.list()).contains(p.sceneRect(editor));
        };
        if (away) {
            p.wheel(-30, p.overList());
            QCOMPARE(p.rest(), QString());
            QVERIFY(!inSight());
        } else {
            // The text just above the list's lower edge.
            p.putAtLowerEdge(editor, 4, 2);
            QCOMPARE(p.rest(), QString());
            QVERIFY(inSight());
        }
        const int reading = p.indexAtTop();

        if (change == QLatin1String("details collapsed")) {
            p.click(p.middleOf(p.item(QStringLiteral("collapseButton"))));
            QTRY_VERIFY(!p.item(QStringLiteral("detailsRows")));
        } else if (change == QLatin1String("owner message closed")) {
            QQuickItem *close = p.item(QStringLiteral("ownerMessage"), QStringLiteral("closeButton"));
            QVERIFY(close);
            p.click(p.middleOf(close));
            QTRY_VERIFY(!p.item(QStringLiteral("ownerMessage")));
        } else if (change.startsWith(QLatin1String("split dragged"))) {
            // The comments pane is 417 wide, 300 at the least.
            const int dx = change.endsWith(QLatin1String("narrower")) ? 100 : -240;
            QQuickItem *pane = p.item(QStringLiteral("commentsPane"));
            const qreal width = pane->width();
            p.dragDivider(dx);
            // The layout leaves the width a hair off the pixel, which QTRY_COMPARE's wait (unlike
            // its final comparison) would wait out in full.
            QTRY_COMPARE(qRound(pane->width()), qRound(width) - dx);
        } else {
            p.quick->clearFocus();
            QTRY_VERIFY(!p.focused());
            p.quick->setFocus(Qt::OtherFocusReason);
            QTRY_VERIFY(p.focused());
        }
        QCOMPARE(p.rest(), QString());
        if (away) {
            QCOMPARE(p.indexAtTop(), reading);
            QVERIFY(!inSight());
        } else {
            QTRY_VERIFY(inSight());
        }
        QCOMPARE(p.focused(), editor);
        QTest::keyClicks(p.quick, QStringLiteral(" longer"));
        QCOMPARE(editor->property("text").toString(), draft + QStringLiteral(" longer"));
        QCOMPARE(p.rest(), QString());
        QVERIFY(inSight());
        QCOMPARE(p.layoutFault(), QString());
    }

    // Written in at the list's lower edge, the pane made lower, higher again, narrower and larger:
    // the text stays in sight, with the keys, and the typing goes on in it.
    void theTextWrittenInStaysInSightAcrossAResize()
    {
        ListPanel p({1000, 720});
        QVERIFY(p.open());
        QQuickItem *editor = p.writeInSecondCard(QStringLiteral("Hold"));
        QVERIFY(editor);
        QCOMPARE(p.rest(), QString());
        p.settle();
        // The text just above the list's lower edge.
        p.putAtLowerEdge(editor, 4, 2);
        p.settle();
        const auto inSight = [&] {
            p.settle();
            return p.sceneRect(p.list()).contains(p.sceneRect(editor));
        };
        QVERIFY(inSight());

        QString typed = QStringLiteral("Hold");
        for (const QSize size : {QSize(1000, 620), QSize(1000, 720), QSize(620, 600), QSize(1400, 900)}) {
            p.window.resize(size);
            QTRY_COMPARE(p.quick->size(), size);
            QTRY_VERIFY2(inSight(), qPrintable(QStringLiteral("at %1x%2").arg(size.width()).arg(size.height())));
            QCOMPARE(p.focused(), editor);
            QTest::keyClicks(p.quick, QStringLiteral(" on"));
            typed += QStringLiteral(" on");
            QCOMPARE(editor->property("text").toString(), typed);
        }
    }

    // "Add attachments" pressed from the keys, again and again: the chips grow the composer, and
    // the focused button, with its ring, stays in sight.
    void theFocusedButtonStaysInSightAsTheComposerGrows_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::newRow("800x720") << QSize(800, 720);
        QTest::newRow("1400x900") << QSize(1400, 900);
    }
    void theFocusedButtonStaysInSightAsTheComposerGrows()
    {
        QFETCH(QSize, size);
        ListPanel p(size);
        QVERIFY(p.open());
        QTRY_VERIFY(p.card(1));
        QQuickItem *first = p.card(1);
        QQuickItem *reply = findItem(first, QStringLiteral("replyButton"));
        reply->forceActiveFocus(Qt::TabFocusReason);
        p.key(Qt::Key_Space);
        QTRY_VERIFY(findItem(first, QStringLiteral("replyEditor")));
        QTRY_VERIFY(findItem(first, QStringLiteral("replyEditor"))->hasActiveFocus());
        p.key(Qt::Key_Tab);
        QQuickItem *add = findItem(first, QStringLiteral("addAttachmentsButton"));
        QTRY_COMPARE(p.focused(), add);

        const auto inSight = [&] {
            // The ring reaches 2 px outside the button.
            const QRectF ring = add->mapRectToScene(QRectF(-2, -2, add->width() + 4, add->height() + 4));
            return p.sceneRect(p.list()).contains(ring);
        };
        QTRY_VERIFY(inSight());
        // The button just above the list's lower edge.
        p.putAtLowerEdge(add, 2, 6);
        QTRY_VERIFY(inSight());
        int picked = 0;
        for (int time = 0; time < 6; ++time) {
            QList<QUrl> files;
            for (int file = 0; file < 4; ++file)
                files.append(QUrl::fromLocalFile(QStringLiteral("/tmp/notes-for-the-second-cut-%1.txt").arg(picked++)));
            p.fakes.filePanels.addFilesAnswer(files);
            p.key(Qt::Key_Space);
            QTRY_VERIFY(findItem(first, QStringLiteral("chip_%1").arg(picked - 1)));
            QCOMPARE(p.focused(), add);
            QCOMPARE(p.rest(), QString());
            p.settle();
            QTRY_VERIFY2(inSight(), qPrintable(QStringLiteral("after %1 files").arg(picked)));
        }
    }
};

QTEST_MAIN(TestCommentsListReading)
#include "tst_commentslistreading.moc"
