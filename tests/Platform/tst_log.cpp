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
