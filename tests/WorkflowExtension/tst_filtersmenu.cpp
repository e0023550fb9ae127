/*
 * Unit tests of the filters menu's view model, which writes the user's picks into a FilterOptions
 * it is given. The tests check the menu's fixed status and order entries and its initial checks,
 * then run sequences of picks written as short letter codes and compare the options and the menu's
 * checked state. A last test checks how many trigger changes "Reset order" makes, and in what
 * order. Each test builds its own FilterOptions and menu.
 */
#include "WorkflowExtension/Components/Dashboard/FilterOptions.h"
#include "WorkflowExtension/Components/Dashboard/FiltersMenuViewModel.h"

#include <QSignalSpy>
#include <QTest>

using Halvane::ProofOrderingEnum;

// Needed so that QTest::addColumn and QFETCH can carry ProofOrderingEnum values in the data table.
Q_DECLARE_METATYPE(ProofOrderingEnum)

class FiltersMenuTest : public QObject
{
    Q_OBJECT

private slots:
    void entries()
    {
        QCOMPARE(FiltersMenuViewModel::statusNames(),
                 (QStringList{"New", "In proofing", "With gatekeeper or approver", "To-dos requested",
                              "Awaiting new version"}));
        QCOMPARE(FiltersMenuViewModel::orderNames(),
                 (QStringList{"Priority (default)", "Creation date", "Due date", "Name", "No. of comments",
                              "No. of versions", "Status"}));
        FilterOptions options;
        FiltersMenuViewModel menu(options);
        // With no status filter in force no status entry is checked (-1), and order entry 0 is the
        // default priority.
        QCOMPARE(menu.checkedStatus(), -1);
        QCOMPARE(menu.checkedOrder(), 0);
        QCOMPARE(menu.reverseChecked(), false);
    }

    // Picks, one letter each: s<i> status, o<i> order, r reverse, R reset order, C clear filters.
    void picks_data()
    {
        QTest::addColumn<QString>("picks");
        QTest::addColumn<int>("statusId"); // -1: none
        QTest::addColumn<int>("checkedStatus");
        QTest::addColumn<ProofOrderingEnum>("order");
        QTest::addColumn<bool>("reverse");
        // A status's id is not its index in the menu: the rows expect index 3 to give id 50, index
        // 1 id 10 and index 0 id 0.
        QTest::newRow("status in force") << "s3" << 50 << 3 << ProofOrderingEnum::priority << false;
        QTest::newRow("second pick clears") << "s3 s3" << -1 << -1 << ProofOrderingEnum::priority << false;
        QTest::newRow("another status moves the filter") << "s3 s0" << 0 << 0 << ProofOrderingEnum::priority
                                                         << false;
        QTest::newRow("order keeps the reverse flag") << "r o2" << -1 << -1 << ProofOrderingEnum::due << true;
        QTest::newRow("same order again") << "o3 o3" << -1 << -1 << ProofOrderingEnum::name << false;
        QTest::newRow("reverse twice") << "r r" << -1 << -1 << ProofOrderingEnum::priority << false;
        QTest::newRow("reset keeps the status") << "s1 o2 r R" << 10 << 1 << ProofOrderingEnum::priority << false;
        QTest::newRow("clear keeps the order") << "s4 o6 r C" << -1 << -1 << ProofOrderingEnum::status << true;
        QTest::newRow("clear with nothing in force") << "C" << -1 << -1 << ProofOrderingEnum::priority << false;
        // Index 5 is one past the five statuses, 7 one past the seven orders, and -1 is below
        // both, so all three picks leave the defaults.
        QTest::newRow("picks past the end change nothing") << "s5 o7 s-1" << -1 << -1
                                                           << ProofOrderingEnum::priority << false;
    }

    void picks()
    {
        QFETCH(QString, picks);
        QFETCH(int, statusId);
        QFETCH(int, checkedStatus);
        QFETCH(ProofOrderingEnum, order);
        QFETCH(bool, reverse);
        FilterOptions options;
        // Set before the menu exists and compared at the end: no pick, reset or clear may touch
        // the search text or the folder.
        options.setSearchText(QStringLiteral("kept"));
        options.selectFolder(1);
        FiltersMenuViewModel menu(options);
        for (const QString &pick : picks.split(u' ')) {
            // For r, R and C the rest of the pick is empty, so toInt gives 0, which those cases
            // ignore. A letter with no case does nothing.
            const int index = pick.mid(1).toInt();
            switch (pick.at(0).unicode()) {
            case 's': menu.pickStatus(index); break;
            case 'o': menu.pickOrder(index); break;
            case 'r': menu.toggleReverseOrder(); break;
            case 'R': menu.resetOrder(); break;
            case 'C': menu.clearFilters(); break;
            }
        }
        QCOMPARE(options.status() ? int(options.status()->id) : -1, statusId);
        QCOMPARE(menu.checkedStatus(), checkedStatus);
        QCOMPARE(options.order(), order);
        // The menu checks the order by its position in allCases, so this compares the menu with
        // what the options hold.
        QCOMPARE(menu.checkedOrder(), int(Halvane::allCases<ProofOrderingEnum>().indexOf(order)));
        QCOMPARE(options.reverseOrder(), reverse);
        QCOMPARE(menu.reverseChecked(), reverse);
        QCOMPARE(options.searchText(), QStringLiteral("kept"));
        QCOMPARE(options.selectedFolder().id, 1);
    }

    // "Reset order" writes the order first, then the reverse flag: two trigger changes.
    void resetWritesOrderFirst()
    {
        FilterOptions options;
        FiltersMenuViewModel menu(options);
        menu.pickOrder(2);
        menu.toggleReverseOrder();
        QStringList seen;
        connect(&options, &FilterOptions::triggerChanged, this, [&] { seen.append(options.trigger()); });
        QSignalSpy checks(&menu, &FiltersMenuViewModel::checksChanged);
        menu.resetOrder();
        // The first trigger still has reverse true with the priority order already written. The
        // second has reverse false. So a listener sees the intermediate state, and the menu's
        // checks change once for each write.
        QCOMPARE(seen, (QStringList{"0--priority-true--1", "0--priority-false--1"}));
        QCOMPARE(checks.size(), 2);
    }
};

QTEST_GUILESS_MAIN(FiltersMenuTest)
#include "tst_filtersmenu.moc"
