// The progress window's rows: what each "progress" message does to them, their texts, the dialog's
// heights and dividers, and the window as it is drawn.
#include "ExportApplication/Components/UploadProgress/ProgressWindow.h"
#include "ExportApplication/Components/UploadProgress/UploadProgressDialogModel.h"
#include "Platform/NotificationCenter.h"

#include <QDir>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <cmath>
#include <limits>

namespace {

// "id|fileName|progress|done"
QStringList describe(const QList<UploadFileProgression> &rows)
{
    QStringList lines;
    for (const UploadFileProgression &row : rows)
        lines.append(QStringLiteral("%1|%2|%3|%4").arg(row.id, row.fileName).arg(row.progress).arg(row.done ? "true" : "false"));
    return lines;
}

QVariantMap message(const QVariant &isNew, const QVariant &id, const QVariant &fileName, const QVariant &progress)
{
    QVariantMap userInfo;
    // An invalid QVariant leaves its key out entirely, so a row can test a missing key separately
    // from a key of the wrong type.
    for (const auto &[key, value] : {std::pair{"new", isNew}, {"id", id}, {"fileName", fileName}, {"progress", progress}})
        if (value.isValid())
            userInfo.insert(QString::fromLatin1(key), value);
    return userInfo;
}

void post(Platform::NotificationCenter &center, const QVariantMap &userInfo)
{
    // Every message is posted under the single name "progress", which is the one the dialog
    // observes.
    center.post(QStringLiteral("progress"), userInfo);
}

QList<QQuickItem *> visibleItems(QQuickItem *root, const char *className)
{
    QList<QQuickItem *> found;
    // Walks the tree depth first, each parent before its children. An invisible item hides its
    // whole subtree. inherits() also matches subclasses of className.
    for (QQuickItem *child : root->childItems()) {
        if (!child->isVisible())
            continue;
        if (child->inherits(className))
            found.append(child);
        found.append(visibleItems(child, className));
    }
    return found;
}

QStringList visibleTexts(QQuickItem *root)
{
    QStringList texts;
    // Collects the text of every visible QQuickText in tree order, which is top to bottom for the
    // rows.
    for (QQuickItem *label : visibleItems(root, "QQuickText"))
        texts.append(label->property("text").toString());
    return texts;
}

} // namespace

class UploadProgressDialogTest : public QObject
{
    Q_OBJECT

private slots:
    void handlesMessages_data();
    void handlesMessages();
    void listensOnlyOnceShown();
    void progressText_data();
    void progressText();
    void layout_data();
    void layout();
    void windowShowsTheRows();
    void longListKeepsTheLastRowInView();
};

void UploadProgressDialogTest::handlesMessages_data()
{
    QTest::addColumn<QList<QVariantMap>>("messages");
    // Each expected list starts with the row the model gets from its constructor arguments once it
    // appears.
    QTest::addColumn<QStringList>("rows"); // after the dialog's own row "A|a.mov|0|false" and the messages

    const QVariant none;
    QTest::newRow("announcement of a second upload adds a row")
        << QList{message(true, "B", "b.mov", 0)} << QStringList{"A|a.mov|0|false", "B|b.mov|0|false"};
    // With new set to true, an id already shown updates its row instead of adding a second one.
    QTest::newRow("announcement for a shown id updates it")
        << QList{message(true, "A", "again.mov", 30)} << QStringList{"A|again.mov|30|false"};
    QTest::newRow("progress replaces name and percentage")
        << QList{message(false, "A", "a", 42.5)} << QStringList{"A|a|42.5|false"};
    QTest::newRow("integer progress") << QList{message(false, "A", "a", 7)} << QStringList{"A|a|7|false"};
    // done is set only at exactly 100; 99.99 leaves the row running.
    QTest::newRow("exactly 100 is done; 99.99 is not")
        << QList{message(true, "B", "b.mov", 0), message(false, "A", "a", 100), message(false, "B", "b", 99.99)}
        << QStringList{"A|a|100|true", "B|b|99.99|false"};
    // A later progress below 100 clears done again.
    QTest::newRow("below 100 after done runs again")
        << QList{message(false, "A", "a", 100), message(false, "A", "a", 50)} << QStringList{"A|a|50|false"};
    QTest::newRow("unknown id changes nothing") << QList{message(false, "Z", "z", 10)} << QStringList{"A|a.mov|0|false"};
    QTest::newRow("empty name shows nothing after Uploading")
        << QList{message(false, "A", "", 10)} << QStringList{"A||10|false"};
    // A missing id is read as the empty id. No row has the empty id, so nothing changes.
    QTest::newRow("missing id acts on the empty id") << QList{message(false, none, "x", 10)}
                                                     << QStringList{"A|a.mov|0|false"};
    // The first message adds a row with the empty id. The second has the integer id 5, which is
    // read as the empty id, so it updates that row.
    QTest::newRow("new without id adds an empty-id row")
        << QList{message(true, none, "x.mov", 10), message(false, 5, "y", 20)}
        << QStringList{"A|a.mov|0|false", "|y|20|false"};
    // The string "true" does not count as new, so A is updated. Its fileName 3 reads as "" and its
    // progress "50" as 0. In the second message, a missing progress also reads as 0.
    QTest::newRow("mistyped entries read as their fallbacks")
        << QList{message("true", "A", 3, "50"), message(true, "C", "c.mov", none)}
        << QStringList{"A||0|false", "C|c.mov|0|false"};
}

void UploadProgressDialogTest::handlesMessages()
{
    QFETCH(QList<QVariantMap>, messages);
    QFETCH(QStringList, rows);

    Platform::NotificationCenter center;
    UploadProgressDialogModel model(QStringLiteral("A"), QStringLiteral("a.mov"), center);
    // Nothing is heard, and no row exists, until appear() is called; that call adds the model's
    // own row.
    model.appear();
    for (const QVariantMap &userInfo : messages)
        post(center, userInfo);
    QCOMPARE(describe(model.uploads()), rows);
}

void UploadProgressDialogTest::listensOnlyOnceShown()
{
    Platform::NotificationCenter center;
    auto model = std::make_unique<UploadProgressDialogModel>(QStringLiteral("A"), QStringLiteral("a.mov"), center);
    post(center, message(true, "A", "a.mov", 0)); // before the dialog observes: not seen
    QVERIFY(model->uploads().isEmpty());
    model->appear();
    // A second appear() neither adds another own row nor makes one message apply twice.
    model->appear();
    post(center, message(true, "A", "a.mov", 0)); // after: an update of its own row
    QCOMPARE(describe(model->uploads()), QStringList{"A|a.mov|0|false"});

    // After the model is destroyed, this post only has to return normally. The test checks nothing
    // else.
    model.reset();
    post(center, message(true, "B", "b.mov", 0)); // a closed dialog hears nothing
}

void UploadProgressDialogTest::progressText_data()
{
    QTest::addColumn<double>("progress");
    QTest::addColumn<bool>("done");
    QTest::addColumn<QString>("text");

    // The text keeps only the whole part: 42.9 shows "42%" and 99.99 shows "99%". done overrides
    // it with "Done".
    QTest::newRow("fraction cut off") << 42.9 << false << "42%";
    QTest::newRow("nearly done") << 99.99 << false << "99%";
    QTest::newRow("start") << 0.0 << false << "0%";
    QTest::newRow("done") << 100.0 << true << "Done";
    // NaN shows as 0%. Values beyond the signed 64-bit range are clamped to its largest or
    // smallest value.
    QTest::newRow("not a number") << std::nan("") << false << "0%";
    QTest::newRow("beyond 64 bits") << 1e300 << false << "9223372036854775807%";
    QTest::newRow("below 64 bits") << -std::numeric_limits<double>::infinity() << false << "-9223372036854775808%";
}

void UploadProgressDialogTest::progressText()
{
    QFETCH(double, progress);
    QFETCH(bool, done);
    QFETCH(QString, text);
    // ::progressText is the free function; the row is built from id, fileName, progress and done
    // in that order.
    QCOMPARE(::progressText({QStringLiteral("A"), QStringLiteral("a"), progress, done}), text);
}

void UploadProgressDialogTest::layout_data()
{
    QTest::addColumn<QStringList>("ids"); // the dialog's own first, then announced ones
    QTest::addColumn<int>("frameHeight");
    QTest::addColumn<bool>("scrolls");
    QTest::addColumn<QList<bool>>("dividers");

    // The frame is 20 plus 50 per row, capped at three rows: 70, 120, 170. A fourth row keeps 170
    // and turns scrolling on. Every row but the last shows a divider.
    QTest::newRow("one row") << QStringList{"A"} << 70 << false << QList<bool>{false};
    QTest::newRow("two rows") << QStringList{"A", "B"} << 120 << false << QList<bool>{true, false};
    QTest::newRow("three rows") << QStringList{"A", "B", "C"} << 170 << false << QList<bool>{true, true, false};
    QTest::newRow("four rows scroll") << QStringList{"A", "B", "C", "D"} << 170 << true
                                      << QList<bool>{true, true, true, false};
}

void UploadProgressDialogTest::layout()
{
    QFETCH(QStringList, ids);
    QFETCH(int, frameHeight);
    QFETCH(bool, scrolls);
    QFETCH(QList<bool>, dividers);

    Platform::NotificationCenter center;
    UploadProgressDialogModel model(ids.first(), QStringLiteral("first.mov"), center);
    // Before appear() there are no rows, so only the base height of 20 remains.
    QCOMPARE(model.frameHeight(), 20);
    model.appear();
    for (const QString &id : ids.mid(1))
        post(center, message(true, id.isEmpty() ? QVariant() : QVariant(id), id + ".mov", 0));

    QCOMPARE(model.frameHeight(), frameHeight);
    QCOMPARE(model.scrolls(), scrolls);
    QList<bool> shown;
    for (int row = 0; row < model.rowCount(); ++row)
        shown.append(model.data(model.index(row), UploadProgressDialogModel::ShowsDividerRole).toBool());
    QCOMPARE(shown, dividers);
}

void UploadProgressDialogTest::windowShowsTheRows()
{
    Platform::NotificationCenter center;
    ProgressWindow window(QStringLiteral("A"), QStringLiteral("Holiday in the mountains, final cut.mov"), center);
    // The window starts with a fixed title, a width of 480 and ProgressWindow::initialHeight.
    QCOMPARE(window.window().title(), QStringLiteral("Quorvella Export"));
    QCOMPARE(window.window().width(), 480);
    QCOMPARE(window.window().height(), ProgressWindow::initialHeight);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window.window()));
    post(center, message(true, "B", "interview.mov", 0));
    post(center, message(false, "A", "Holiday in the mountains, final cut", 100));
    post(center, message(false, "B", "interview", 63.7));

    QQuickItem *content = window.window().contentItem();
    // QTRY_COMPARE retries while the scene catches up with the posts. The name follows "Uploading
    // " as posted, and the finished row shows "Done" where the percentage would be.
    QTRY_COMPARE(visibleTexts(content),
                 (QStringList{"Uploading Holiday in the mountains, final cut", "Done", "Uploading interview", "63%"}));
    // Only B, still running, has a visible progress bar; the finished row has none.
    QCOMPARE(visibleItems(content, "QQuickProgressBar").size(), 1); // the finished row has none
    // Two rows give a height of 120, the same as frameHeight in the layout rows.
    QCOMPARE(window.window().height(), 120);
    // Equal minimum and maximum sizes mean the window cannot be resized.
    QCOMPARE(window.window().minimumSize(), window.window().maximumSize()); // not resizable

    const QImage shot = window.window().grabWindow();
    QCOMPARE(shot.width(), 480);
    const QString folder = QStringLiteral(SCREENSHOT_DIR "/export-upload");
    QDir().mkpath(folder);
    // The image is saved under the SCREENSHOT_DIR macro path; mkpath creates the folder first and
    // the save must succeed.
    QVERIFY(shot.save(folder + QStringLiteral("/two-rows.png")));
}

void UploadProgressDialogTest::longListKeepsTheLastRowInView()
{
    Platform::NotificationCenter center;
    ProgressWindow window(QStringLiteral("0"), QStringLiteral("0.mov"), center);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window.window()));
    // Six rows are more than the three that fit, so the single visible flickable list must scroll.
    for (int i = 1; i < 6; ++i)
        post(center, message(true, QString::number(i), QString::number(i) + ".mov", 0));
    post(center, message(false, "5", "5", 20));

    QList<QQuickItem *> flickables = visibleItems(window.window().contentItem(), "QQuickFlickable");
    QCOMPARE(flickables.size(), 1);
    QQuickItem *list = flickables.first();
    QTRY_VERIFY(list->property("contentHeight").toReal() > list->height());
    // After the last row's update, contentY must equal contentHeight minus height, i.e. the list
    // is scrolled to its bottom.
    QTRY_COMPARE(list->property("contentY").toReal(), list->property("contentHeight").toReal() - list->height());

    const QImage shot = window.window().grabWindow();
    QVERIFY(shot.save(QStringLiteral(SCREENSHOT_DIR "/export-upload/six-rows.png")));
}

QTEST_MAIN(UploadProgressDialogTest)
#include "tst_uploadprogressdialog.moc"
