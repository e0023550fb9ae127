/*
 * Tests the colour helpers and the Theme they feed. Hex strings go through both ::colorFromHex and
 * Theme::colorFromHex, and the two must agree. Further cases check that the named theme colours
 * differ, that the menu colours meet contrast minimums measured by contrast(), and that every
 * image and icon URL from Theme loads from the Qt resource system.
 */
#include "WorkflowExtension/Extensions/Color.h"
#include "WorkflowExtension/Extensions/Theme.h"

#include "Support/ContrastRatio.h"

#include <QGuiApplication>
#include <QImageReader>
#include <QtTest>

class TestColors : public QObject
{
    Q_OBJECT

private slots:
    void colorFromHex_data()
    {
        QTest::addColumn<QString>("hex");
        QTest::addColumn<QColor>("expected");
        // The rows show that only a six-character string is read, after "#" or surrounding spaces
        // are dropped; "#fff" and "#ff000080" give black.
        QTest::newRow("number sign") << "#101010" << QColor(16, 16, 16);
        QTest::newRow("bare digits") << "101010" << QColor(16, 16, 16);
        QTest::newRow("between spaces") << "  101010  " << QColor(16, 16, 16);
        QTest::newRow("amber") << "#f6a500" << QColor(246, 165, 0);
        QTest::newRow("upper case") << "#F6A500" << QColor(246, 165, 0);
        QTest::newRow("three digits") << "#fff" << QColor(0, 0, 0);
        QTest::newRow("eight digits") << "#ff000080" << QColor(0, 0, 0);
        QTest::newRow("empty") << "" << QColor(0, 0, 0);
        QTest::newRow("only punctuation") << "#(!)" << QColor(0, 0, 0);
        // Reading stops at the first non-hex character and keeps what it has read: "12" is 0x12 =
        // 18, so blue is 18.
        QTest::newRow("digits stop early") << "12zz34" << QColor(0, 0, 18);
        // "0x1234" is six characters, and its digits read as 0x1234: green 0x12 = 18 and blue 0x34
        // = 52.
        QTest::newRow("hex prefix") << "0x1234" << QColor(0, 18, 52);
        QTest::newRow("punctuation inside stays") << "#12.456" << QColor(0, 0, 18);
        // Digits of other scripts are no hexadecimal digits, after a prefix or not.
        QTest::newRow("prefix before another script") << QString::fromUtf8("0x\u0661\u0662\u0663\u0664")
                                                        << QColor(0, 0, 0);
        QTest::newRow("full-width digits") << QString::fromUtf8("\uff11\uff12\uff13\uff14\uff15\uff16")
                                           << QColor(0, 0, 0);
    }
    void colorFromHex()
    {
        QFETCH(QString, hex);
        QFETCH(QColor, expected);
        const QColor colour = ::colorFromHex(hex);
        QCOMPARE(colour.rgb(), expected.rgb());
        // Alpha stays opaque even when reading fails.
        QCOMPARE(colour.alpha(), 255);
        QCOMPARE(Theme::colorFromHex(hex).rgb(), expected.rgb());
    }

    void namedColoursAreDistinctAndUnknownIsBlack()
    {
        const QStringList names{"BackgroundDark", "BackgroundDarkest", "BackgroundLight", "BackgroundLightest",
                                "BorderDark",     "BorderGold",        "BorderLight",     "QuorvellaGreen"};
        QSet<QRgb> seen;
        for (const QString &name : names) {
            const QColor colour = Theme::named(name);
            QVERIFY2(colour.isValid(), qPrintable(name));
            seen.insert(colour.rgb());
        }
        // The set matches the list in size only if no two names share an RGB value.
        QCOMPARE(seen.size(), names.size());
        // An unknown name falls back to black, not to an invalid colour.
        QCOMPARE(Theme::named("NoSuchColour").rgb(), QColor(Qt::black).rgb());
    }

    // A menu's current entry must be seen (non-text contrast 3:1 against what lies next to it), and
    // its text still read (4.5:1). The fill alone, as menus drew it before, is 1.16:1.
    void menuHighlightContrast_data()
    {
        QTest::addColumn<QColor>("foreground");
        QTest::addColumn<QColor>("background");
        QTest::addColumn<double>("least");
        // Outlines must reach the non-text minimum of 3.0; text rows use 4.5.
        QTest::newRow("outline on the menu") << Theme::menuHighlight() << Theme::backgroundLight() << 3.0;
        QTest::newRow("outline on the entry's fill") << Theme::menuHighlight() << Theme::backgroundLightest() << 3.0;
        QTest::newRow("text on the entry's fill") << Theme::primaryText() << Theme::backgroundLightest() << 4.5;
        QTest::newRow("text on the menu") << Theme::primaryText() << Theme::backgroundLight() << 4.5;
    }
    void menuHighlightContrast()
    {
        QFETCH(QColor, foreground);
        QFETCH(QColor, background);
        QFETCH(double, least);
        const double ratio = contrast(foreground, background);
        // On failure the message gives both colours and the ratio to two decimals, for example
        // "#aabbcc on #112233: 2.80:1".
        QVERIFY2(ratio >= least, qPrintable(QStringLiteral("%1 on %2: %3:1")
                                               .arg(foreground.name(), background.name())
                                               .arg(ratio, 0, 'f', 2)));
    }
    void contrastIsMeasuredAsTheGuidelinesDo()
    {
        // Ratios are scaled by 100 and rounded, so two decimals are compared: white on black is
        // the top at 21:1.
        QCOMPARE(qRound(contrast(Qt::white, Qt::black) * 100), 2100);
        // This pair is the 1.16:1 fill named in the menu comment above.
        QCOMPARE(qRound(contrast(QColor(0x34, 0x35, 0x3a), QColor(0x2a, 0x2b, 0x2f)) * 100), 116);
        // This grey on white gives 4.54, just above the 4.5 minimum for text.
        QCOMPARE(qRound(contrast(QColor(0x76, 0x76, 0x76), Qt::white) * 100), 454);
    }

    // Every image the views name must load: a missing file would show nothing, silently.
    void iconsAndImagesLoad_data()
    {
        QTest::addColumn<QUrl>("url");
        for (const char *name : {"Logo", "Placeholder"})
            QTest::newRow(name) << Theme::image(name);
        for (const char *symbol : {"checkmark", "xmark"})
            QTest::newRow(symbol) << Theme::icon(symbol);
    }
    void iconsAndImagesLoad()
    {
        QFETCH(QUrl, url);
        // Only the URL's path is used, with ':' in front, so the image is read from the Qt
        // resource system whatever the URL's scheme.
        QImageReader reader(u':' + url.path());
        const QImage image = reader.read();
        // The reader's error string shows why the load failed, next to the URL.
        QVERIFY2(!image.isNull(), qPrintable(url.toString() + ": " + reader.errorString()));
    }
};

QTEST_MAIN(TestColors)
#include "tst_colors.moc"
