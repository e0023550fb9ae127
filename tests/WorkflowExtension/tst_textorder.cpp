/*
 * Tests TextOrder::compare, which orders text by Unicode code points: composed and decomposed
 * forms count as equal, case matters, and digits are not read as numbers. Each row is checked in
 * both directions and also against a plain comparison of the UCS-4 code points of the two sortKey
 * results.
 */
#include "WorkflowExtension/Extensions/TextOrder.h"

#include <QTest>

class TextOrderTest : public QObject
{
    Q_OBJECT

private slots:
    void compare_data()
    {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::addColumn<int>("sign");
        QTest::newRow("ascii") << "alpha" << "beta" << -1;
        QTest::newRow("prefix first") << "alp" << "alpha" << -1;
        QTest::newRow("equal") << "same" << "same" << 0;
        QTest::newRow("case counts") << "Alpha" << "alpha" << -1;
        // "10" sorts first because '1' is below '2'.
        QTest::newRow("no numeric reading") << "10" << "2" << -1;
        // é composed and e + combining acute are one text
        QTest::newRow("canonically equal") << QStringLiteral("caf\u00e9") << QStringLiteral("cafe\u0301") << 0;
        // U+1F600 is above U+FB01, though its first UTF-16 unit (D83D) is below FB01
        QTest::newRow("beyond the BMP after U+FB01")
            << QString::fromUcs4(U"\U0001F600") << QStringLiteral("\uFB01") << 1;
        // U+10000 is above U+E000, but its first UTF-16 unit D800 is below E000, so comparing
        // UTF-16 units would give the wrong sign.
        QTest::newRow("beyond the BMP after U+E000")
            << QString::fromUcs4(U"x\U00010000") << QStringLiteral("x\uE000") << 1;
        QTest::newRow("two astral") << QString::fromUcs4(U"\U0001F600") << QString::fromUcs4(U"\U0001F601") << -1;
    }

    void compare()
    {
        QFETCH(QString, a);
        QFETCH(QString, b);
        QFETCH(int, sign);
        // Turns any int into -1, 0 or 1, since compare only promises a sign.
        const auto signOf = [](int v) { return (v > 0) - (v < 0); };
        QCOMPARE(signOf(TextOrder::compare(a, b)), sign);
        // Swapping the arguments must flip the sign.
        QCOMPARE(signOf(TextOrder::compare(b, a)), -sign);
        // the same answer as comparing code point sequences
        if (TextOrder::sortKey(a) != TextOrder::sortKey(b)) {
            const auto ua = TextOrder::sortKey(a).toUcs4(), ub = TextOrder::sortKey(b).toUcs4();
            QCOMPARE(std::lexicographical_compare(ua.begin(), ua.end(), ub.begin(), ub.end()), sign < 0);
        }
    }
};

// No GUI application object is needed.
QTEST_GUILESS_MAIN(TextOrderTest)
#include "tst_textorder.moc"
