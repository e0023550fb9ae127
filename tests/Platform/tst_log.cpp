// The suite's printed lines: one call, one line, whatever the text holds.

#include "Support/StdoutCapture.h"

#include "Platform/Log.h"

#include <QTest>

class TestLog : public QObject
{
    Q_OBJECT

private slots:
    void textBecomesOneLine_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("printed");

        QTest::newRow("plain") << "File details: clip.mov" << "File details: clip.mov";
        QTest::newRow("non-Latin and tab stay") << QStringLiteral("Value: Zoë\t日本") << QStringLiteral("Value: Zoë\t日本");
        QTest::newRow("line feed") << "Value: f-1\nError: forged" << "Value: f-1\\nError: forged";
        QTest::newRow("carriage return") << "Value: a\r\nb" << "Value: a\\r\\nb";
        QTest::newRow("vertical breaks") << "a\vb\fc" << "a\\vb\\fc";
        QTest::newRow("Unicode breaks") << QStringLiteral("a\u2028b\u2029c\u0085d") << "a\\u2028b\\u2029c\\u0085d";
        // A proof name that would clear the screen, retitle the terminal, go up a line and erase it.
        QTest::newRow("escape sequences") << QStringLiteral("Downloading thumbnail for \x1B[2J\x1B]0;pwned\x07\x1B[1A\x1B[2Kok")
                                          << "Downloading thumbnail for \\x1B[2J\\x1B]0;pwned\\x07\\x1B[1A\\x1B[2Kok";
        QTest::newRow("other C0 controls and DEL") << QStringLiteral("a\u0000b\u0008c\u001Fd\u007Fe")
                                                   << "a\\x00b\\x08c\\x1Fd\\x7Fe";
        QTest::newRow("C1 controls") << QStringLiteral("a\u009B2Jb\u0080c\u009Fd\u00A0e")
                                     << QStringLiteral("a\\u009B2Jb\\u0080c\\u009Fd\u00A0e");
        // A proof name that would print as "Thumbnail already exists for clip.exe" with its parts
        // reordered; marks and isolates go the same way, and the letters beside them stay.
        QTest::newRow("bidirectional controls")
            << QStringLiteral("Thumbnail already exists for clip\u202Evom.exe\u202C")
            << "Thumbnail already exists for clip\\u202Evom.exe\\u202C";
        QTest::newRow("every bidirectional control")
            << QStringLiteral("a\u202Ab\u202Bc\u202Dd\u2066e\u2067f\u2068g\u2069h\u200Ei\u200Fj\u061Ck")
            << "a\\u202Ab\\u202Bc\\u202Dd\\u2066e\\u2067f\\u2068g\\u2069h\\u200Ei\\u200Fj\\u061Ck";
        QTest::newRow("neighbours of the controls stay")
            << QStringLiteral("\u2029\u202F\u2065\u206A\u200D\u05D0")
            << QStringLiteral("\\u2029\u202F\u2065\u206A\u200D\u05D0");
        QTest::newRow("backslash stays") << "C:\\x1B" << "C:\\x1B";
    }

    void textBecomesOneLine()
    {
        QFETCH(QString, text);
        QFETCH(QString, printed);
        StdoutCapture capture;
        Platform::printLine(text);
        Platform::printLine(QStringLiteral("next"));
        QCOMPARE(capture.lines(), (QStringList{printed, QStringLiteral("next")}));
    }
};

QTEST_APPLESS_MAIN(TestLog)
#include "tst_log.moc"
