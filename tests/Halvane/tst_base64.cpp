// Strict Base64: whole texts, texts that arrive in pieces, and binary data in records.

#include "Halvane/Extensions/Base64.h"
#include "Halvane/Extensions/JSON.h"

#include <QTest>

using namespace Halvane;

namespace {

struct Blob
{
    QByteArray data;
    static void describe(auto &self, auto &fields) { fields("data", self.data); }
};

} // namespace

class TestBase64 : public QObject
{
    Q_OBJECT

private slots:
    void strictTexts_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<QByteArray>("bytes");

        QTest::newRow("empty") << "" << true << QByteArray();
        QTest::newRow("no fill") << "Zm9v" << true << QByteArray("foo");
        QTest::newRow("one fill") << "Zm9vYmE=" << true << QByteArray("fooba");
        QTest::newRow("two fill") << "Zm9vYg==" << true << QByteArray("foob");
        QTest::newRow("every byte value") << QString::fromLatin1(QByteArray("\x00\xff\xfe\x80\x7f", 5).toBase64()) << true
                                          << QByteArray("\x00\xff\xfe\x80\x7f", 5);
        QTest::newRow("plus and slash") << "+/+/" << true << QByteArray("\xfb\xff\xbf");
        QTest::newRow("one character") << "a" << false << QByteArray();
        QTest::newRow("truncated group") << "Zm9vYmF" << false << QByteArray();
        QTest::newRow("missing fill") << "Zm9vYg" << false << QByteArray();
        QTest::newRow("line break") << "Zm9v\nYmFy" << false << QByteArray();
        QTest::newRow("trailing line break") << "Zm9vYmFy\n" << false << QByteArray();
        QTest::newRow("blank") << "Zm9v YmFy" << false << QByteArray();
        QTest::newRow("fill inside") << "Zm==YmFy" << false << QByteArray();
        QTest::newRow("fill then letter") << "Zm9=" << true << QByteArray("fo");
        QTest::newRow("letter after fill") << "Zm=v" << false << QByteArray();
        QTest::newRow("three fill") << "Zm9vY===" << false << QByteArray();
        QTest::newRow("fill only") << "====" << false << QByteArray();
        QTest::newRow("URL alphabet") << "-_-_" << false << QByteArray();
        QTest::newRow("non-ASCII") << QStringLiteral("Zm9\u00e9") << false << QByteArray();
        QTest::newRow("NUL") << QStringLiteral("Zm9") + QChar(u'\0') << false << QByteArray();
    }

    void strictTexts()
    {
        QFETCH(QString, text);
        QFETCH(bool, valid);
        QFETCH(QByteArray, bytes);

        const std::optional<QByteArray> decoded = Base64::decode(QStringView(text));
        QCOMPARE(decoded.has_value(), valid);
        if (valid)
            QCOMPARE(*decoded, bytes);

        // In pieces of every size, the same verdict and the same bytes.
        const QByteArray ascii = text.toUtf8();
        for (qsizetype size = 1; size <= qMax<qsizetype>(1, ascii.size()); ++size) {
            Base64::StreamDecoder decoder;
            QByteArray out;
            bool fed = true;
            for (qsizetype at = 0; at < ascii.size() && fed; at += size)
                fed = decoder.feed(QByteArrayView(ascii).sliced(at, qMin(size, ascii.size() - at)), out);
            QVERIFY2((fed && decoder.finish()) == valid, qPrintable(QString::number(size)));
            if (valid)
                QCOMPARE(out, bytes);
        }
    }

    void recordDataIsReadStrictly_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<bool>("valid");

        QTest::newRow("whole") << QByteArray(R"({"data":"Zm9vYmE="})") << true;
        QTest::newRow("one character") << QByteArray(R"({"data":"a"})") << false;
        QTest::newRow("truncated") << QByteArray(R"({"data":"Zm9vYmF"})") << false;
        QTest::newRow("escaped line break") << QByteArray(R"({"data":"Zm9v\nYmE="})") << false;
    }

    void recordDataIsReadStrictly()
    {
        QFETCH(QByteArray, json);
        QFETCH(bool, valid);
        const auto decoded = JSON::decoder().decode<Blob>(json);
        QCOMPARE(bool(decoded), valid);
        if (valid)
            QCOMPARE(decoded.value->data, QByteArray("fooba"));
    }

    void largeTextDecodes()
    {
        QByteArray bytes(3 * 1024 * 1024 + 1, Qt::Uninitialized);
        for (qsizetype i = 0; i < bytes.size(); ++i)
            bytes[i] = char(i * 131 + (i >> 9));
        const QByteArray text = bytes.toBase64();
        QCOMPARE(Base64::decode(QByteArrayView(text)), std::optional<QByteArray>(bytes));
    }
};

QTEST_APPLESS_MAIN(TestBase64)
#include "tst_base64.moc"
