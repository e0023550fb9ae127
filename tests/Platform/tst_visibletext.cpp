// Texts from outside as they are shown: what would reorder the words around it shows as "_".

#include "Platform/VisibleText.h"

#include <QTest>

// Checks visibleText row by row. Each embedding, override, pop and isolate control becomes one
// "_", while marks, line breaks and nearby code points are kept.
class TestVisibleText : public QObject
{
    Q_OBJECT

private slots:
    void reorderingShowsAsUnderscore_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("shown");

        QTest::newRow("plain") << "Launch teaser" << "Launch teaser";
        QTest::newRow("empty") << "" << "";
        QTest::newRow("override and its end") << QStringLiteral("Launch \u202Evom.exe\u202C teaser")
                                              << "Launch _vom.exe_ teaser";
        // U+202A through U+202E are replaced one for one, the pop U+202C included.
        QTest::newRow("embeddings and overrides") << QStringLiteral("a\u202Ab\u202Bc\u202Cd\u202De\u202Ef")
                                                  << "a_b_c_d_e_f";
        QTest::newRow("isolates") << QStringLiteral("a\u2066b\u2067c\u2068d\u2069e") << "a_b_c_d_e";
        // Marks only settle neutral characters, and right-to-left text reads as it should.
        QTest::newRow("marks stay") << QStringLiteral("a\u200Eb\u200Fc\u061Cd") << QStringLiteral("a\u200Eb\u200Fc\u061Cd");
        QTest::newRow("right-to-left letters stay") << QStringLiteral("\u05E9\u05DC\u05D5\u05DD clip")
                                                    << QStringLiteral("\u05E9\u05DC\u05D5\u05DD clip");
        QTest::newRow("line breaks stay") << "Line one\nLine two\r\n" << "Line one\nLine two\r\n";
        // The code points just outside the replaced ranges stay, so both ends of each range are
        // exact.
        QTest::newRow("neighbours stay") << QStringLiteral("\u2029\u202F\u2065\u206A") << QStringLiteral("\u2029\u202F\u2065\u206A");
        // The emoji is a surrogate pair in the QString. It comes through whole while the U+202E
        // after it turns into "_".
        QTest::newRow("surrogate pair beside") << QStringLiteral("\U0001F600\u202E") << QStringLiteral("\U0001F600_");
    }

    void reorderingShowsAsUnderscore()
    {
        QFETCH(QString, text);
        QFETCH(QString, shown);
        QCOMPARE(Platform::visibleText(text), shown);
    }
};

// No application object is needed for a pure string function.
QTEST_APPLESS_MAIN(TestVisibleText)
#include "tst_visibletext.moc"
