#include "WorkflowExtension/Components/KeyedListModel.h"

#include <QAbstractItemModelTester>
#include <QHashSeed>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTest>

#include <memory>

namespace {

struct Row
{
    QString key;
    QString value;
    friend bool operator==(const Row &, const Row &) = default;
};

// Rows written as "a b2 c": the letters are the key, a digit after them the content.
QList<Row> rows(const QString &text)
{
    QList<Row> result;
    for (const QString &word : text.split(u' ', Qt::SkipEmptyParts))
        result.append({word.left(1), word.mid(1)});
    return result;
}

class RowModel : public KeyedListModel
{
public:
    explicit RowModel(bool delegatesHoldRowState = true) { setDelegatesHoldRowState(delegatesHoldRowState); }

    void set(const QList<Row> &next)
    {
        updateRows(m_rows, next, [](const Row &row) { return row.key; });
    }
    const QList<Row> &current() const { return m_rows; }
    using KeyedListModel::rowOfKey;

    QVariant data(const QModelIndex &index, int role) const override
    {
        if (!index.isValid() || role != Qt::DisplayRole)
            return {};
        return m_rows.at(index.row()).key + m_rows.at(index.row()).value;
    }

private:
    QList<Row> m_rows;
};

// Rows as shared records, compared by content, as the panel's large lists hold them.
class SharedRowModel : public KeyedListModel
{
public:
    using Shared = std::shared_ptr<const Row>;

    void set(const QList<Shared> &next)
    {
        updateRows(m_rows, next, [](const Shared &row) { return row->key; },
                   [](const Shared &a, const Shared &b) { return a == b || *a == *b; });
    }
    const QList<Shared> &current() const { return m_rows; }

    QVariant data(const QModelIndex &index, int role) const override
    {
        if (!index.isValid() || role != Qt::DisplayRole)
            return {};
        return m_rows.at(index.row())->key + m_rows.at(index.row())->value;
    }

private:
    QList<Shared> m_rows;
};

QList<SharedRowModel::Shared> shared(const QString &text)
{
    QList<SharedRowModel::Shared> result;
    for (const Row &row : rows(text))
        result.append(std::make_shared<const Row>(row));
    return result;
}

} // namespace

class KeyedListModelTest : public QObject
{
    Q_OBJECT

    // Moves `model` from its rows to `next` and checks what every keyed update promises: the model
    // ends equal to `next`, it never resets, a kept row's persistent index follows it to its new
    // place (it was moved, not removed and inserted again), a gone row's index is invalid, and
    // exactly the rows whose content changed are announced as changed (after a layout change the
    // views read every row again, so it may announce fewer, never an unchanged row).
    void checkUpdate(RowModel &model, const QList<Row> &next, int *moves = nullptr, int *layoutChanges = nullptr)
    {
        QHash<QString, QPersistentModelIndex> before;
        QHash<QString, QString> oldValues;
        for (int i = 0; i < model.current().size(); ++i) {
            before.insert(model.current().at(i).key, QPersistentModelIndex(model.index(i)));
            oldValues.insert(model.current().at(i).key, model.current().at(i).value);
        }
        QSignalSpy resets(&model, &QAbstractItemModel::modelAboutToBeReset);
        QSignalSpy moved(&model, &QAbstractItemModel::rowsMoved);
        QSignalSpy layouts(&model, &QAbstractItemModel::layoutChanged);
        QSignalSpy counts(&model, &KeyedListModel::countChanged);
        QSet<QString> announcedChanged;
        const auto connection = connect(&model, &QAbstractItemModel::dataChanged, this,
                                        [&](const QModelIndex &first, const QModelIndex &last) {
                                            for (int r = first.row(); r <= last.row(); ++r)
                                                announcedChanged.insert(model.current().at(r).key);
                                        });
        const int countBefore = model.count();

        model.set(next);
        disconnect(connection);

        QCOMPARE(model.current(), next);
        QCOMPARE(model.rowCount(), next.size());
        QCOMPARE(model.count(), next.size());
        QCOMPARE(counts.size(), countBefore == next.size() ? 0 : 1);
        QCOMPARE(resets.size(), 0);
        QSet<QString> changed;
        for (int i = 0; i < next.size(); ++i) {
            const Row &row = next.at(i);
            if (before.contains(row.key)) {
                QCOMPARE(before.value(row.key).row(), i);
                if (oldValues.value(row.key) != row.value)
                    changed.insert(row.key);
            }
        }
        if (layouts.isEmpty())
            QCOMPARE(announcedChanged, changed);
        else
            QVERIFY2(changed.contains(announcedChanged), qPrintable(QStringList(announcedChanged.values()).join(u' ')));
        for (auto it = before.cbegin(); it != before.cend(); ++it)
            if (std::none_of(next.cbegin(), next.cend(), [&](const Row &r) { return r.key == it.key(); })) {
                QVERIFY2(!it->isValid(), qPrintable(it.key()));
                QCOMPARE(model.rowOfKey(it.key()), -1);
            }
        // Every row is found by its key, a repeated key by its occurrence number.
        QHash<QString, int> occurrences;
        for (int i = 0; i < next.size(); ++i) {
            const int seen = occurrences[next.at(i).key]++;
            const QString key = seen == 0 ? next.at(i).key : next.at(i).key + QChar(u'\0') + QString::number(seen);
            QCOMPARE(model.rowOfKey(key), i);
        }
        if (moves)
            *moves = int(moved.size());
        if (layoutChanges)
            *layoutChanges = int(layouts.size());
    }

    // Rows named "r0".."r<count-1>".
    static QList<Row> numbered(int count)
    {
        QList<Row> result;
        for (int i = 0; i < count; ++i)
            result.append({QStringLiteral("r%1").arg(i), QString()});
        return result;
    }

private slots:
    void update_data()
    {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<int>("maxMoves");
        QTest::newRow("empty to rows") << "" << "a b c" << 0;
        QTest::newRow("rows to empty") << "a b c" << "" << 0;
        QTest::newRow("same rows") << "a b c" << "a b c" << 0;
        QTest::newRow("search narrows") << "a b c d e" << "b d" << 0;
        QTest::newRow("search widens") << "b d" << "a b c d e" << 0;
        QTest::newRow("reverse") << "a b c d e" << "e d c b a" << 4;
        QTest::newRow("last to first") << "a b c d e" << "e a b c d" << 1;
        QTest::newRow("first to last") << "a b c d e" << "b c d e a" << 1;
        QTest::newRow("swap ends") << "a b c d e" << "e b c d a" << 2;
        QTest::newRow("content change only") << "a1 b1 c1" << "a1 b2 c1" << 0;
        QTest::newRow("everything at once") << "a b1 c d e f" << "g f b2 h d a" << 3;
        QTest::newRow("all new") << "a b c" << "d e f" << 0;
        QTest::newRow("block to the top") << "a b c d e f" << "d e f a b c" << 1;
        QTest::newRow("blocks cross") << "a b c d e f g h" << "g h c d e f a b" << 2;
    }

    void update()
    {
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(int, maxMoves);
        RowModel model;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        checkUpdate(model, rows(from));
        int moves = 0;
        checkUpdate(model, rows(to), &moves);
        QVERIFY2(moves <= maxMoves, qPrintable(QString::number(moves)));
    }

    // A service list that repeats an id still updates row by row, the repeats in their order.
    void repeatedKeys()
    {
        RowModel model;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        model.set(rows("a1 b a2 c"));
        model.set(rows("a1 a2 b a3"));
        QCOMPARE(model.current(), rows("a1 a2 b a3"));
        model.set(rows("c"));
        QCOMPARE(model.current(), rows("c"));
    }

    // The key table's layout then repeats from run to run: a fault that hangs on where keys land
    // in it shows on every run, not at a random one.
    void initTestCase() { QHashSeed::setDeterministicGlobalSeed(); }

    void randomUpdates_data()
    {
        QTest::addColumn<bool>("delegatesHoldRowState");
        QTest::newRow("delegates hold row state") << true;
        QTest::newRow("state in the model") << false;
    }
    void randomUpdates()
    {
        QFETCH(bool, delegatesHoldRowState);
        QRandomGenerator random(20261214);
        RowModel model(delegatesHoldRowState);
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        const QString letters = QStringLiteral("abcdefghijklmnopqrstuvwxyz");
        for (int round = 0; round < 300; ++round) {
            QList<Row> next;
            for (const QChar letter : letters)
                if (random.bounded(3) != 0)
                    next.append({QString(letter), QString::number(random.bounded(2))});
            std::shuffle(next.begin(), next.end(), random);
            if (random.bounded(4) == 0) // often only a little changes, as between keystrokes
                next = model.current().mid(random.bounded(qMax<qsizetype>(1, model.current().size())));
            checkUpdate(model, next);
            if (QTest::currentTestFailed())
                QFAIL(qPrintable(QStringLiteral("round %1").arg(round)));
        }
    }

    // Updates that drop a few rows for as many new ones, over many tables of keys: each must leave
    // every key at its row, wherever the keys land in the model's key table (a few tables in a
    // thousand put a key where updating the table in place visits it twice).
    void keysKeepTheirRowsWhenSomeGo()
    {
        QRandomGenerator random(20261216);
        for (int table = 0; table < 2000; ++table) {
            RowModel model;
            QList<Row> held;
            for (int i = 0; i < 26; ++i)
                held.append({QString::number(random.generate(), 36), {}});
            model.set(held);
            QList<Row> next;
            for (const Row &row : std::as_const(held))
                if (random.bounded(4) != 0)
                    next.append(row);
            while (next.size() < held.size())
                next.append({QString::number(random.generate(), 36), {}});
            model.set(next);
            for (int row = 0; row < next.size(); ++row)
                QVERIFY2(model.rowOfKey(next.at(row).key) == row,
                         qPrintable(QStringLiteral("table %1: key %2 at row %3, not %4")
                                        .arg(table).arg(next.at(row).key).arg(model.rowOfKey(next.at(row).key)).arg(row)));
        }
    }

    // Long lists through permutations, reversals, rotations and mixes of removes, inserts, moves
    // and changes, for a model whose delegates hold row state (only moves) and one whose
    // delegates do not (a large reorder as one layout change).
    void largeUpdates_data()
    {
        QTest::addColumn<bool>("delegatesHoldRowState");
        QTest::newRow("moves") << true;
        QTest::newRow("layout changes") << false;
    }
    void largeUpdates()
    {
        QFETCH(bool, delegatesHoldRowState);
        QRandomGenerator random(20240611);
        RowModel model(delegatesHoldRowState);
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        const QList<Row> all = numbered(600);
        checkUpdate(model, all.mid(0, 400));
        for (int round = 0; round < 40; ++round) {
            QList<Row> next = model.current();
            switch (round % 5) {
            case 0: // another order
                std::shuffle(next.begin(), next.end(), random);
                break;
            case 1: // the order reversed
                std::reverse(next.begin(), next.end());
                break;
            case 2: // a rotation: two blocks change places
                std::rotate(next.begin(), next.begin() + random.bounded(int(next.size())), next.end());
                break;
            case 3: // a few rows move
                for (int i = 0; i < 5; ++i)
                    next.move(random.bounded(int(next.size())), random.bounded(int(next.size())));
                break;
            default: // some go, some come, some change, the rest shuffled a little
                next.removeIf([&](const Row &) { return random.bounded(4) == 0; });
                for (const Row &row : all) {
                    const auto sameKey = [&](const Row &other) { return other.key == row.key; };
                    if (random.bounded(6) == 0 && std::none_of(next.cbegin(), next.cend(), sameKey))
                        next.insert(random.bounded(int(next.size()) + 1), row);
                }
                for (Row &row : next)
                    if (random.bounded(10) == 0)
                        row.value = QString::number(round);
                for (int i = 0; i + 1 < next.size(); i += 2 + random.bounded(5))
                    next.swapItemsAt(i, i + 1);
                break;
            }
            checkUpdate(model, next);
            if (QTest::currentTestFailed())
                QFAIL(qPrintable(QStringLiteral("round %1").arg(round)));
        }
    }

    // Where the delegates hold no row state, rows come and go only at the end, around one layout
    // change in which every row takes its place: a view rebinds the delegates it shows instead of
    // building new ones, and persistent indexes still follow their keys (checkUpdate).
    void rowsComeAndGoAtTheEnd_data()
    {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::newRow("search narrows") << "a b c d e" << "b d";
        QTest::newRow("search widens") << "b d" << "a b c d e";
        QTest::newRow("kept row from the end to the top") << "a b c d e" << "e";
        QTest::newRow("as many come as go") << "a b c d" << "e b f d";
        QTest::newRow("everything at once") << "a b1 c d e f" << "g f b2 h d a";
        QTest::newRow("all new") << "a b c" << "d e f g";
    }
    void rowsComeAndGoAtTheEnd()
    {
        QFETCH(QString, from);
        QFETCH(QString, to);
        RowModel model(false);
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        checkUpdate(model, rows(from));
        const int before = model.rowCount();
        const int after = int(rows(to).size());
        QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
        QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
        // What a view reads when the layout change tells it to read the rows again.
        QStringList readAtLayoutChange;
        connect(&model, &QAbstractItemModel::layoutChanged, this, [&] {
            for (int row = 0; row < after; ++row)
                readAtLayoutChange.append(model.index(row).data().toString());
        });
        int moves = 0, layoutChanges = 0;
        checkUpdate(model, rows(to), &moves, &layoutChanges);
        QCOMPARE(layoutChanges, 1);
        QCOMPARE(moves, 0);
        QCOMPARE(readAtLayoutChange, to.split(u' '));
        QCOMPARE(inserted.size(), after > before ? 1 : 0);
        QCOMPARE(removed.size(), after < before ? 1 : 0);
        if (!inserted.isEmpty())
            QCOMPARE(inserted.first().mid(1), (QVariantList{before, after - 1}));
        if (!removed.isEmpty())
            QCOMPARE(removed.first().mid(1), (QVariantList{after, before - 1}));
    }

    // How a reorder is announced: as moves, rows that stand together moving as one block, unless
    // the delegates hold no row state and many rows move: then as one layout change.
    void reorderAnnouncement_data()
    {
        QTest::addColumn<bool>("delegatesHoldRowState");
        QTest::addColumn<int>("moving"); // rows that must move: every other row changes place with its neighbour
        QTest::addColumn<int>("moves");
        QTest::addColumn<int>("layoutChanges");
        const int few = KeyedListModel::mostAnnouncedMoves, many = few + 1;
        QTest::newRow("few, delegates hold state") << true << few << few << 0;
        QTest::newRow("many, delegates hold state") << true << many << many << 0;
        QTest::newRow("few, state in the model") << false << few << few << 0;
        QTest::newRow("many, state in the model") << false << many << 0 << 1;
    }
    void reorderAnnouncement()
    {
        QFETCH(bool, delegatesHoldRowState);
        QFETCH(int, moving);
        QFETCH(int, moves);
        QFETCH(int, layoutChanges);
        RowModel model(delegatesHoldRowState);
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        checkUpdate(model, numbered(3 * moving));
        QList<Row> next = model.current();
        for (int i = 0; i < moving; ++i)
            next.swapItemsAt(3 * i, 3 * i + 1);
        int announcedMoves = 0, announcedLayouts = 0;
        checkUpdate(model, next, &announcedMoves, &announcedLayouts);
        QCOMPARE(announcedMoves, moves);
        QCOMPARE(announcedLayouts, layoutChanges);
    }

    // A reload brings equal records in new copies: no row is announced as changed but the one
    // that differs, and the model holds the new copies, so the older ones go at once instead of
    // staying alive beside them.
    void equalRowsTakeTheNewCopies()
    {
        SharedRowModel model;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        model.set(shared("a b c"));
        const std::weak_ptr<const Row> olderB = model.current().at(1);
        QSignalSpy changes(&model, &QAbstractItemModel::dataChanged);

        const QList<SharedRowModel::Shared> reloaded = shared("a b c2");
        model.set(reloaded);
        QCOMPARE(changes.size(), 1);
        QCOMPARE(changes.first().first().value<QModelIndex>().row(), 2);
        QCOMPARE(model.current(), reloaded); // the very records, by pointer
        QVERIFY(olderB.expired());
        QCOMPARE(model.data(model.index(2), Qt::DisplayRole).toString(), QStringLiteral("c2"));
    }
};

QTEST_GUILESS_MAIN(KeyedListModelTest)
#include "tst_keyedlistmodel.moc"
