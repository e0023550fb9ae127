/*
 * Tests the dashboard's proof filtering at three levels: FilterOptions, which holds folder, search
 * text, status, order and reverse flag and sums them up in one trigger string; the free function
 * filteredAndOrdered over the three folder lists; and ProofsModel, which keeps those lists and
 * feeds a ProofListModel of filtered rows to QML. Proofs come from a compact text form parsed by
 * proofs(), and FilteredRows puts a model under a QAbstractItemModelTester, so each row change the
 * tests cause is also checked for model consistency. Several tests spy on signals to check that
 * each real change is announced once and that rows update in place rather than by reset.
 */
#include "WorkflowExtension/Components/Dashboard/FilterOptions.h"
#include "WorkflowExtension/Components/Dashboard/ProofsModel.h"

#include <QAbstractItemModelTester>
#include <QSet>
#include <QSignalSpy>
#include <QTest>

using Halvane::Proof;
using Halvane::ProofOrderingEnum;
using Halvane::ProofStatus;

// Registered so the enum can be a QTest data column and be read back with QFETCH.
Q_DECLARE_METATYPE(ProofOrderingEnum)

namespace {

// Proofs written as "id:name:status:comments:version:created:due", later fields optional; an empty
// date is no date. Dates are days of January 2024.
QList<Proof> proofs(const QString &text)
{
    QList<Proof> result;
    // Entries are split on '|' with empty parts skipped, so "" gives an empty list. Missing fields
    // take defaults: "b:Grade:10" is id b, name Grade, status 10, no comments, version "1" and no
    // dates.
    for (const QString &entry : text.split(u'|', Qt::SkipEmptyParts)) {
        const QStringList f = entry.split(u':');
        Proof p;
        p.id = f.value(0);
        // A bare id such as "a" also serves as the proof's name.
        p.name = f.value(1, p.id);
        p.status = f.value(2, QStringLiteral("0")).toLongLong();
        p.commentCount = f.value(3, QStringLiteral("0")).toLongLong();
        p.version = f.value(4, QStringLiteral("1"));
        const auto day = [](const QString &d) -> std::optional<QDateTime> {
            if (d.isEmpty())
                return std::nullopt;
            // The field is the day of the month at noon UTC, so "20" becomes 2024-01-20 12:00 UTC.
            return QDateTime(QDate(2024, 1, d.toInt()), QTime(12, 0), Qt::UTC);
        };
        p.createdDate = day(f.value(5));
        p.dueDate = day(f.value(6));
        result.append(p);
    }
    return result;
}

// Keeps the list order, so comparing the result checks both which proofs remain and their order.
QStringList ids(const QList<Proof> &list)
{
    QStringList result;
    for (const Proof &p : list)
        result.append(p.id);
    return result;
}

// Below zero means no status filter. A known id returns its entry from proofStatuses(), and any
// other id returns a status labelled "other", so a test can filter by any code, e.g. 30.
std::optional<ProofStatus> statusWithId(int id)
{
    if (id < 0)
        return std::nullopt;
    for (const ProofStatus &s : Halvane::proofStatuses())
        if (s.id == id)
            return s;
    return ProofStatus{id, QStringLiteral("other")};
}

// A model holding `list` as its first folder, filtered with the default options, its rows watched
// by a model tester.
struct FilteredRows
{
    // Fills only the first folder, leaving the other two empty, then filters once so the rows
    // start out showing the whole list.
    explicit FilteredRows(const QString &list)
    {
        model.setProofsLists({proofs(list), {}, {}});
        model.filterProofs(options);
    }

    ProofsModel model;
    // Bound to the model's own filtered rows, so the tester sees every change filterProofs makes.
    // Members are initialized in declaration order, so model exists before rows and tester, and
    // the constructor body runs after all of them.
    ProofListModel &rows = *model.filtered();
    QAbstractItemModelTester tester{&rows, QAbstractItemModelTester::FailureReportingMode::QtTest};
    FilterOptions options;
};

} // namespace

class ProofsModelTest : public QObject
{
    Q_OBJECT

private slots:
    // The trigger joins folder id, search text, order name, reverse flag and status id with '-'.
    // No status is -1, which gives the double dash in "0--priority-false--1".
    void trigger_data()
    {
        QTest::addColumn<int>("folder");
        QTest::addColumn<QString>("search");
        QTest::addColumn<ProofOrderingEnum>("order");
        QTest::addColumn<bool>("reverse");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("trigger");
        QTest::newRow("defaults") << 0 << "" << ProofOrderingEnum::priority << false << -1 << "0--priority-false--1";
        QTest::newRow("all set") << 1 << "abc" << ProofOrderingEnum::name << true << 50 << "1-abc-name-true-50";
        QTest::newRow("search kept as typed") << 2 << " a-b " << ProofOrderingEnum::creation << false << 0
                                              << "2- a-b -creation-false-0";
        QTest::newRow("due") << 0 << "" << ProofOrderingEnum::due << false << 10 << "0--due-false-10";
        QTest::newRow("nComments") << 0 << "" << ProofOrderingEnum::nComments << true << -1
                                   << "0--nComments-true--1";
        QTest::newRow("nVersions") << 0 << "x" << ProofOrderingEnum::nVersions << false << 60
                                   << "0-x-nVersions-false-60";
        QTest::newRow("status") << 0 << "" << ProofOrderingEnum::status << false << 30 << "0--status-false-30";
    }

    void trigger()
    {
        QFETCH(int, folder);
        QFETCH(QString, search);
        QFETCH(ProofOrderingEnum, order);
        QFETCH(bool, reverse);
        QFETCH(int, status);
        QFETCH(QString, trigger);
        FilterOptions options;
        // The defaults are folder 0, no search, priority order, not reversed and no status.
        QCOMPARE(options.trigger(), QStringLiteral("0--priority-false--1"));
        options.selectFolder(folder);
        options.setSearchText(search);
        options.setOrder(order);
        options.setReverseOrder(reverse);
        options.setStatus(statusWithId(status));
        QCOMPARE(options.trigger(), trigger);
    }

    // Each field's change is announced once, with one trigger change; writing the value already
    // held announces nothing, and a folder renamed under the same id changes no trigger.
    void changesAreAnnouncedOnce()
    {
        FilterOptions options;
        QSignalSpy triggers(&options, &FilterOptions::triggerChanged);
        QSignalSpy searches(&options, &FilterOptions::searchTextChanged);
        QSignalSpy folders(&options, &FilterOptions::selectedFolderChanged);

        // Writing the same search text twice counts as one change for both signals.
        options.setSearchText(QStringLiteral("a"));
        options.setSearchText(QStringLiteral("a"));
        QCOMPARE(searches.size(), 1);
        QCOMPARE(triggers.size(), 1);

        // Folder 0 keeps its id under a new name, so only selectedFolderChanged fires and the
        // trigger count stays at 1.
        options.setSelectedFolder({0, QStringLiteral("Renamed")});
        QCOMPARE(folders.size(), 1);
        QCOMPARE(triggers.size(), 1);

        options.selectFolder(2);
        // Id 7 has no folder and is ignored, so Sent stays selected and only the move to folder 2
        // counts, making 2 trigger changes.
        options.selectFolder(7); // no such folder
        QCOMPARE(options.selectedFolder(), (FolderOption{2, QStringLiteral("Sent")}));
        QCOMPARE(triggers.size(), 2);

        options.setStatus(statusWithId(50));
        options.setStatus(statusWithId(50));
        options.setOrder(ProofOrderingEnum::due);
        options.setOrder(ProofOrderingEnum::due);
        options.setReverseOrder(true);
        options.setReverseOrder(true);
        // Status, order and reverse add one trigger change each, repeats adding none: 2 + 3 = 5.
        QCOMPARE(triggers.size(), 5);
    }

    // Equality covers the folder name too, so two options that differ only in the folder's name
    // compare unequal.
    void optionsEquality()
    {
        FilterOptions a, b;
        QVERIFY(a == b);
        b.setStatus(statusWithId(0));
        QVERIFY(!(a == b));
        a.setStatus(statusWithId(0));
        QVERIFY(a == b);
        b.setSelectedFolder({0, QStringLiteral("Other")});
        QVERIFY(!(a == b));
    }

    // The three folders have ids 0 to 2 in order.
    void folderOptions_()
    {
        QCOMPARE(folderOptions().size(), 3);
        const QStringList names{folderOptions().at(0).name, folderOptions().at(1).name, folderOptions().at(2).name};
        QCOMPARE(names, (QStringList{"Inbox", "Outbox", "Sent"}));
        for (int i = 0; i < 3; ++i)
            QCOMPARE(folderOptions().at(i).id, i);
        const FolderOption inbox{0, QStringLiteral("Inbox")}, sentNamed{0, QStringLiteral("Sent")};
        QVERIFY(!(inbox == sentNamed));
        // The hash uses the id alone while equality also compares the name, so two folders with id
        // 0 share a hash but still count as two entries in a QSet.
        QCOMPARE(qHash(inbox), qHash(sentNamed));
        QCOMPARE(QSet<FolderOption>({inbox, sentNamed}).size(), 2);
    }

    void filterAndOrder_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("search");
        QTest::addColumn<int>("status");
        QTest::addColumn<ProofOrderingEnum>("order");
        // Each row gives the expected ids twice, first with reverseOrder false, then true.
        QTest::addColumn<QStringList>("ascending");  // reverseOrder false
        QTest::addColumn<QStringList>("descending"); // reverseOrder true
        const auto P = ProofOrderingEnum::priority;
        QTest::newRow("priority keeps and reverses the list") << "A|B|C" << "" << -1 << P
                                                              << QStringList{"A", "B", "C"}
                                                              << QStringList{"C", "B", "A"};
        QTest::newRow("search ignores case") << "a:My proof|b:Review notes" << "PRO" << -1 << P
                                             << QStringList{"a"} << QStringList{"a"};
        // The two-space term matches only "x  y", so the search is neither trimmed nor collapsed.
        QTest::newRow("search is not trimmed") << "a:x y|b:xy|c:x  y" << "  " << -1 << P << QStringList{"c"}
                                               << QStringList{"c"};
        QTest::newRow("leading blank stays") << "a:proof|b:my proof" << " proof" << -1 << P << QStringList{"b"}
                                             << QStringList{"b"};
        QTest::newRow("status by code, not by label") << "a:a:10|b:b:30" << "" << 30 << P << QStringList{"b"}
                                                      << QStringList{"b"};
        QTest::newRow("status and search together") << "a:cut:50|b:cut:60|c:edit:50" << "CUT" << 50 << P
                                                    << QStringList{"a"} << QStringList{"a"};
        // Ascending puts most comments first. Reversing flips the order of different counts but
        // keeps tied A and C in list order, so it is not a plain reversal of the list.
        QTest::newRow("comments: most first, ties in list order")
            << "A:A:0:2|B:B:0:5|C:C:0:2" << "" << -1 << ProofOrderingEnum::nComments
            << QStringList{"B", "A", "C"} << QStringList{"A", "C", "B"};
        // Alpha and alpha tie when case is ignored and stay in list order, A before a, both ways.
        QTest::newRow("name ignores case, ties in list order")
            << "b:beta|A:Alpha|a:alpha" << "" << -1 << ProofOrderingEnum::name << QStringList{"A", "a", "b"}
            << QStringList{"b", "A", "a"};
        // z is U+007A, the ligature U+FB01 and the emoji U+1F600, stored as a surrogate pair whose
        // first unit, 0xD83D, is below 0xFB01. Only a code-point comparison puts smile after lig.
        // The ligature is also not folded to "fi", which would sort it before z.
        QTest::newRow("name by code point, not by UTF-16 unit")
            << QStringLiteral("lig:\uFB01|smile:") + QString::fromUcs4(U"\U0001F600") + QStringLiteral("|z:z")
            << "" << -1 << ProofOrderingEnum::name << QStringList{"z", "lig", "smile"}
            << QStringList{"smile", "lig", "z"};
        // The composed and decomposed forms of café compare equal and keep list order in both
        // directions, while b sorts before both.
        QTest::newRow("canonically equal names tie")
            << QStringLiteral("one:caf\u00e9|two:cafe\u0301|b:b") << "" << -1 << ProofOrderingEnum::name
            << QStringList{"b", "one", "two"} << QStringList{"one", "two", "b"};
        // Versions are compared as text, with ascending meaning descending text: "2" before "10"
        // before "1".
        QTest::newRow("versions as text, descending")
            << "v1:a:0:0:1|v2:b:0:0:2|v10:c:0:0:10" << "" << -1 << ProofOrderingEnum::nVersions
            << QStringList{"v2", "v10", "v1"} << QStringList{"v1", "v10", "v2"};
        QTest::newRow("status code") << "s60:a:60|s0:b:0|s30:c:30" << "" << -1 << ProofOrderingEnum::status
                                     << QStringList{"s0", "s30", "s60"} << QStringList{"s60", "s30", "s0"};
        // Dated proofs sort by day, C (5) before A and D (both 20), ties in list order. Undated B
        // and E come last in list order, even when reversed.
        QTest::newRow("creation, undated last both ways")
            << "A:A:0:0:1:20|B:B:0:0:1:|C:C:0:0:1:5|D:D:0:0:1:20|E:E:0:0:1:" << "" << -1
            << ProofOrderingEnum::creation << QStringList{"C", "A", "D", "B", "E"}
            << QStringList{"A", "D", "C", "B", "E"};
        // A has no due date and stays last in both directions, while C (3) and B (9) swap.
        QTest::newRow("due, undated last both ways")
            << "A:A:0:0:1:1:|B:B:0:0:1:1:9|C:C:0:0:1:1:3" << "" << -1 << ProofOrderingEnum::due
            << QStringList{"C", "B", "A"} << QStringList{"B", "C", "A"};
        // An empty folder gives no rows whatever the filter.
        QTest::newRow("empty folder") << "" << "" << 50 << ProofOrderingEnum::name << QStringList{}
                                      << QStringList{};
    }

    void filterAndOrder()
    {
        QFETCH(QString, folder);
        QFETCH(QString, search);
        QFETCH(int, status);
        QFETCH(ProofOrderingEnum, order);
        QFETCH(QStringList, ascending);
        QFETCH(QStringList, descending);
        // The folder is Outbox, between two others that must play no part.
        const ProofLists lists{proofs("x:inbox"), proofs(folder), proofs("y:sent")};
        QCOMPARE(ids(filteredAndOrdered(lists, 1, search, statusWithId(status), order, false)), ascending);
        QCOMPARE(ids(filteredAndOrdered(lists, 1, search, statusWithId(status), order, true)), descending);
    }

    // Names from some systems come decomposed ("e" and a combining accent); the search finds a
    // name whatever form either side is in, and only canonical equivalents: "cafe" is not "café".
    void searchMatchesCanonicalEquivalents_data()
    {
        // Each row lists the ids the search must find in the Outbox folder.
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("search");
        QTest::addColumn<QStringList>("found");
        const QString composed = QStringLiteral("caf\u00e9"), decomposed = QStringLiteral("cafe\u0301");
        QTest::newRow("composed term, decomposed name")
            << QStringLiteral("d:Night ") + decomposed + QStringLiteral("|o:other") << composed << QStringList{"d"};
        QTest::newRow("decomposed term, composed name")
            << QStringLiteral("c:") + composed + QStringLiteral(" cut|o:other") << decomposed << QStringList{"c"};
        QTest::newRow("upper-case decomposed name")
            << QStringLiteral("u:CAFE\u0301|o:other") << composed << QStringList{"u"};
        // In raw UTF-16 the decomposed name does contain "cafe", so finding only p shows matching
        // runs on canonically composed text, where that name reads café.
        QTest::newRow("the bare letter is another text")
            << QStringLiteral("c:") + composed + QStringLiteral("|d:") + decomposed + QStringLiteral("|p:cafe")
            << QStringLiteral("cafe") << QStringList{"p"};
    }

    void searchMatchesCanonicalEquivalents()
    {
        QFETCH(QString, folder);
        QFETCH(QString, search);
        QFETCH(QStringList, found);
        const ProofLists lists{proofs("x:inbox"), proofs(folder), proofs("y:sent")};
        QCOMPARE(ids(filteredAndOrdered(lists, 1, search, std::nullopt, ProofOrderingEnum::priority, false)), found);

        // The model, whose names are folded when its lists change: whole, then one folder replaced.
        ProofsModel model;
        model.setProofsLists(lists);
        model.filterProofs({1, QStringLiteral("Outbox")}, search, std::nullopt, ProofOrderingEnum::priority, false);
        QCOMPARE(ids(model.filteredProofs()), found);
        model.setProofsList(1, proofs("n:none"));
        model.filterProofs({1, QStringLiteral("Outbox")}, search, std::nullopt, ProofOrderingEnum::priority, false);
        QVERIFY(model.filteredProofs().isEmpty());
        model.setProofsList(1, proofs(folder));
        model.filterProofs({1, QStringLiteral("Outbox")}, search, std::nullopt, ProofOrderingEnum::priority, false);
        QCOMPARE(ids(model.filteredProofs()), found);
    }

    void folderWithoutList_data()
    {
        // Folder ids with no list behind them: just past the last index, negative, and the largest
        // qint64.
        QTest::addColumn<qint64>("folder");
        QTest::newRow("past the end") << qint64(3);
        QTest::newRow("negative") << qint64(-1);
        QTest::newRow("huge") << std::numeric_limits<qint64>::max();
    }

    void folderWithoutList()
    {
        QFETCH(qint64, folder);
        ProofsModel model;
        model.setProofsLists({proofs("a"), proofs("b"), proofs("c")});
        model.filterProofs({0, QStringLiteral("Inbox")}, {}, std::nullopt, ProofOrderingEnum::priority, false);
        QCOMPARE(ids(model.filteredProofs()), QStringList{"a"});
        model.filterProofs({folder, QStringLiteral("Nowhere")}, {}, std::nullopt, ProofOrderingEnum::priority, false);
        // An unknown folder gives empty results rather than reusing the previous folder's rows.
        QVERIFY(model.filteredProofs().isEmpty());
        QCOMPARE(model.filtered()->count(), 0);
        QCOMPARE(proofCountString(model.proofsLists(), folder), QString());
        model.setProofsList(folder, proofs("z"));
        // Setting a list for a missing folder leaves all three lists as they were.
        QCOMPARE(model.proofsLists(), (ProofLists{proofs("a"), proofs("b"), proofs("c")}));
    }

    void newModel()
    {
        ProofsModel model;
        // A new model has three empty lists.
        QCOMPARE(model.proofsLists(), ProofLists(3));
        QVERIFY(model.filteredProofs().isEmpty());
        QCOMPARE(model.filtered()->rowCount(), 0);
    }

    // The lists announce real changes only; the filtered list announces every assignment.
    void announcements()
    {
        ProofsModel model;
        QSignalSpy lists(&model, &ProofsModel::proofsListsChanged);
        QSignalSpy filtered(&model, &ProofsModel::filteredProofsChanged);
        // Both writes equal what the model already holds, so neither is announced.
        model.setProofsLists(ProofLists(3));
        model.setProofsList(1, {});
        QCOMPARE(lists.size(), 0);
        model.setProofsLists({proofs("a|b"), {}, {}});
        model.setProofsList(1, proofs("c"));
        // Two real changes so far: the first folder filled, then the second folder given "c".
        QCOMPARE(lists.size(), 2);
        auto changed = proofs("c");
        changed[0].commentCount = 4;
        model.setProofsList(1, changed);
        // A different comment count on the same id is a change.
        QCOMPARE(lists.size(), 3);

        FilterOptions options;
        model.filterProofs(options);
        model.filterProofs(options);
        // Filtering with unchanged options still announces the filtered list each time.
        QCOMPARE(filtered.size(), 2);
        // The default options select folder 0 in list order.
        QCOMPARE(ids(model.filteredProofs()), (QStringList{"a", "b"}));
    }

    // What QML sees: the rows follow the filtered list, and a row that stays across a keystroke
    // keeps its identity.
    void filteredRows()
    {
        // Status 50 shows as "To-dos requested", and the missing file id is an invalid QVariant,
        // not an empty string.
        FilteredRows filtered("a:Cut one:50:3|b:Grade:10|c:Cut two:60");
        auto &[model, rows, tester, options] = filtered;
        const QHash<int, QByteArray> roles = rows.roleNames();
        // Roles are looked up by their QML names, so these tests follow the names rather than
        // fixed role numbers.
        const int nameRole = roles.key("name"), idRole = roles.key("proofId"), statusNameRole = roles.key("statusName");
        QCOMPARE(rows.data(rows.index(0), nameRole).toString(), QStringLiteral("Cut one"));
        QCOMPARE(rows.data(rows.index(0), statusNameRole).toString(), QStringLiteral("To-dos requested"));
        QCOMPARE(rows.data(rows.index(0), roles.key("commentCount")).toLongLong(), 3);
        QVERIFY(!rows.data(rows.index(0), roles.key("fileId")).isValid());

        // Searching "c" and then "cut" both drop Grade. The persistent index moves from row 2 to
        // row 1 through row removals, with no reset.
        const QPersistentModelIndex cutTwo(rows.index(2));
        QSignalSpy resets(&rows, &QAbstractItemModel::modelAboutToBeReset);
        options.setSearchText(QStringLiteral("c"));
        model.filterProofs(options);
        options.setSearchText(QStringLiteral("cut"));
        model.filterProofs(options);
        QCOMPARE(rows.rowCount(), 2);
        QCOMPARE(cutTwo.row(), 1);
        QCOMPARE(cutTwo.data(idRole).toString(), QStringLiteral("c"));
        QCOMPARE(resets.size(), 0);

        // one entry replaced (a reloaded proof): one row changes, nothing moves
        QSignalSpy changes(&rows, &QAbstractItemModel::dataChanged);
        // Only row 1 differs, so setFilteredProofs emits one dataChanged for that row.
        QList<Proof> reloaded = model.filteredProofs();
        reloaded[1].name = QStringLiteral("Cut two v2");
        model.setFilteredProofs(reloaded);
        QCOMPARE(changes.size(), 1);
        QCOMPARE(changes.first().first().value<QModelIndex>().row(), 1);
        QCOMPARE(cutTwo.data(nameRole).toString(), QStringLiteral("Cut two v2"));

        // a name that would reorder its words shows them in the order written; the record keeps it
        reloaded[1].name = QStringLiteral("Cut \u202Eowt\u202C v3");
        model.setFilteredProofs(reloaded);
        QCOMPARE(cutTwo.data(nameRole).toString(), QStringLiteral("Cut _owt_ v3"));
        QCOMPARE(model.filteredProofs().at(1).name, reloaded[1].name);
    }

    // The filtered rows are the lists' own records, shared: a reloaded list reaches them, a record
    // that changed announces its row alone, and a search after it changes no row that stays.
    void reloadedListReachesTheRows()
    {
        // The list is set again with only b renamed, so the other rows must stay unannounced.
        FilteredRows filtered("a:Cut one|b:Grade|c:Cut two");
        auto &[model, rows, tester, options] = filtered;
        QSignalSpy changes(&rows, &QAbstractItemModel::dataChanged);

        model.setProofsLists({proofs("a:Cut one|b:Grade v2|c:Cut two"), {}, {}});
        model.filterProofs(options);
        // Reloading the list announces row 1 alone, and the filtered proofs then equal folder 0's
        // list.
        QCOMPARE(changes.size(), 1);
        QCOMPARE(changes.first().first().value<QModelIndex>().row(), 1);
        QCOMPARE(rows.data(rows.index(1), rows.roleNames().key("name")).toString(), QStringLiteral("Grade v2"));
        QCOMPARE(model.filteredProofs(), model.proofsLists().at(0));

        options.setSearchText(QStringLiteral("cut"));
        model.filterProofs(options);
        // Narrowing the search removes Grade but emits no dataChanged, since a and c are
        // unchanged.
        QCOMPARE(changes.size(), 1);
        QCOMPARE(ids(model.filteredProofs()), (QStringList{"a", "c"}));
        // hasFilteredProofs follows whether any row remains.
        QVERIFY(model.hasFilteredProofs());
        options.setSearchText(QStringLiteral("nothing like it"));
        model.filterProofs(options);
        QVERIFY(!model.hasFilteredProofs());
        QVERIFY(model.filteredProofs().isEmpty());
    }

    // A proof's row is found from a hash of the keys, which an update rewrites once its rows have
    // settled: whoever asks while an update announces its steps must still get a row that holds
    // the proof at that moment, never a row of the list before or after.
    void rowOfAtEveryStep()
    {
        ProofListModel rows;
        QAbstractItemModelTester tester(&rows, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QList<Proof> next;
        int checks = 0;
        // Called from each row signal. For every row below both the current row count and the new
        // list's size, rowOf must return a row that holds that id at that moment. QVERIFY2 returns
        // only from this lambda, so the loop below checks currentTestFailed after each update.
        const auto check = [&] {
            for (int row = 0; row < std::min(rows.rowCount(), int(next.size())); ++row) {
                const QString id = rows.proofAt(row).id;
                const int found = rows.rowOf(id);
                QVERIFY2(found >= 0 && found < rows.rowCount() && rows.proofAt(found).id == id, qPrintable(id));
            }
            ++checks;
        };
        connect(&rows, &QAbstractItemModel::rowsInserted, this, check);
        connect(&rows, &QAbstractItemModel::rowsRemoved, this, check);
        connect(&rows, &QAbstractItemModel::rowsMoved, this, check);
        connect(&rows, &QAbstractItemModel::layoutChanged, this, check);
        connect(&rows, &QAbstractItemModel::dataChanged, this, check);

        // The steps cover a swap, inserts in the middle and at the end, mass removal, a renamed
        // record and emptying the list.
        for (const QString list : {"a|b|c|d|e", "b|a|c|d|e", "b|a|x|c|d|e|y", "e|y", "y:changed|e", ""}) {
            next = proofs(list);
            rows.setProofs(next);
            if (QTest::currentTestFailed())
                QFAIL(qPrintable(list));
            for (int row = 0; row < next.size(); ++row)
                QCOMPARE(rows.rowOf(next.at(row).id), row);
        }
        // An id no longer present maps to -1.
        QCOMPARE(rows.rowOf(QStringLiteral("a")), -1);
        // At least six checks show the row signals actually fired during the updates.
        QVERIFY(checks >= 6);
    }

    void countString_data()
    {
        // The count text is " (n)" for a folder with proofs and empty for one without.
        QTest::addColumn<qint64>("folder");
        QTest::addColumn<QString>("text");
        QTest::newRow("empty folder") << qint64(0) << "";
        QTest::newRow("one") << qint64(1) << " (1)";
        QTest::newRow("three") << qint64(2) << " (3)";
    }

    void countString()
    {
        QFETCH(qint64, folder);
        QFETCH(QString, text);
        const ProofLists lists{{}, proofs("a"), proofs("a|b|c")};
        QCOMPARE(proofCountString(lists, folder), text);
    }
};

// The tests use only models, so they run without a GUI application.
QTEST_GUILESS_MAIN(ProofsModelTest)
#include "tst_proofsmodel.moc"
