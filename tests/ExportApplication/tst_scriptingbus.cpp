// How descriptors are read from the bus's nodes: records field by field, nested trees, and the
// limits that refuse a tree before it is read; and what the log shows of long values.
#include "ExportApplication/ExportLimits.h"
#include "ExportApplication/Scripting/ScriptingBus.h"
#include "ExportApplication/Scripting/SystemLog.h"

#include "DescriptorTesting.h"

#include <QTest>

using namespace Scripting;

namespace {

constexpr quint32 valueKind = 0;
constexpr quint32 listKind = 1;
constexpr quint32 recordKind = 2;

Bus::Node value(const Descriptor &descriptor, FourCharCode keyword = 0)
{
    return {valueKind, descriptor.type(), descriptor.data(), keyword, 0};
}

Bus::Node record(quint32 children, FourCharCode keyword = 0, FourCharCode type = DescType::record)
{
    return {recordKind, type, {}, keyword, children};
}

Bus::Node list(quint32 children, FourCharCode keyword = 0)
{
    return {listKind, DescType::list, {}, keyword, children};
}

FourCharCode code(const char (&text)[5]) { return fourCharCode(text); }

// A record of `count` null fields keyed 1, 2, 3 ...
Bus::Nodes wideRecord(qsizetype count)
{
    Bus::Nodes nodes{record(quint32(count))};
    // Keys start at 1, so every field gets its own keyword and none of them is 0.
    for (qsizetype i = 1; i <= count; ++i)
        nodes.append(value(Descriptor(), FourCharCode(i)));
    return nodes;
}

} // namespace

class TestScriptingBus : public QObject
{
    Q_OBJECT

private slots:
    // Each row pairs a flat run of nodes, in pre-order with each header before its children, with
    // the descriptor it should rebuild.
    void decoding_data()
    {
        QTest::addColumn<Bus::Nodes>("nodes");
        QTest::addColumn<Descriptor>("expected");

        Descriptor plain = Descriptor::record();
        plain.setField(code("name"), Descriptor::text("clip"));
        plain.setField(code("size"), Descriptor::int32(7));
        // The field nodes follow the record header in the order their fields were set, and the
        // expected record keeps that order.
        QTest::newRow("fields in order") << Bus::Nodes{record(2), value(Descriptor::text("clip"), code("name")),
                                                       value(Descriptor::int32(7), code("size"))}
                                         << plain;

        // As setField does: the first place, the last value.
        Descriptor replaced = Descriptor::record();
        replaced.setField(code("name"), Descriptor::text("second"));
        replaced.setField(code("size"), Descriptor::int32(7));
        // Three field nodes under a header that counts three children still yield only two fields,
        // because the second "name" overwrites the first.
        QTest::newRow("a keyword again replaces in place")
            << Bus::Nodes{record(3), value(Descriptor::text("first"), code("name")),
                          value(Descriptor::int32(7), code("size")), value(Descriptor::text("second"), code("name"))}
            << replaced;

        Descriptor properties = Descriptor::record();
        properties.setField(code("pnam"), Descriptor::text("clip"));
        Descriptor items = Descriptor::list();
        items.insert(properties, 0);
        items.insert(Descriptor::text("x"), 0);
        Descriptor specifier = Descriptor::record(DescType::objectSpecifier);
        specifier.setField(code("want"), Descriptor::typeCode(code("asst")));
        specifier.setField(code("seld"), items);
        // Read in pre-order: the object-specifier header takes two children, "want" and the "seld"
        // list; the list takes two, a one-field record that uses up the "pnam" node, then a bare
        // text. The header's own type, not the plain record type, becomes the rebuilt record's
        // type.
        QTest::newRow("nested, with a record type of its own")
            << Bus::Nodes{record(2, 0, DescType::objectSpecifier), value(Descriptor::typeCode(code("asst")), code("want")),
                          list(2, code("seld")), record(1), value(Descriptor::text("clip"), code("pnam")),
                          value(Descriptor::text("x"))}
            << specifier;

        Descriptor wide = Descriptor::record();
        // The widest record that passes: descriptorNodes - 1 fields plus their header fill the
        // node limit exactly.
        for (qsizetype i = 1; i <= ExportLimits::descriptorNodes - 1; ++i)
            wide.setField(FourCharCode(i), Descriptor());
        QTest::newRow("as many fields as the limits allow") << wideRecord(ExportLimits::descriptorNodes - 1) << wide;
    }

    void decoding()
    {
        QFETCH(Bus::Nodes, nodes);
        QFETCH(Descriptor, expected);
        // Every decoding row must also pass the limits, so each one doubles as a case that is
        // taken.
        QVERIFY(!Bus::overLimits(nodes));
        // unflatten gives an optional, so a refused or malformed tree shows up as empty and fails
        // this comparison.
        QCOMPARE(Bus::unflatten(nodes), std::optional<Descriptor>(expected));
    }

    void limits_data()
    {
        QTest::addColumn<Bus::Nodes>("nodes");
        QTest::addColumn<QString>("refusal"); // a part of the refusal's text; empty: taken

        // One text whose data is exactly the per-value limit; the refusal texts below put that at
        // 65536 bytes.
        const QByteArray fullValue(ExportLimits::valueBytes, 'a');
        QTest::newRow("nodes at the limit") << wideRecord(ExportLimits::descriptorNodes - 1) << QString();
        // wideRecord(descriptorNodes) is descriptorNodes + 1 nodes with the header, so 10001
        // against a limit of 10000.
        QTest::newRow("one node too many") << wideRecord(ExportLimits::descriptorNodes)
                                           << QStringLiteral("has 10001 nodes; the program takes at most 10000.");

        QTest::newRow("a value at the limit") << Bus::Nodes{value(Descriptor(DescType::utf8Text, fullValue))} << QString();
        // One more 'a' makes 65537 bytes, one over.
        QTest::newRow("a value one byte over")
            << Bus::Nodes{value(Descriptor(DescType::utf8Text, fullValue + 'a'))}
            << QStringLiteral("holds 65537 bytes; the program takes at most 65536 (64 KiB) in one value.");
        // The per-value byte limit counts raw data whatever its type, and it still applies to a
        // value nested in a list.
        QTest::newRow("data of any type")
            << Bus::Nodes{list(1), value(Descriptor(code("bool"), QByteArray(ExportLimits::valueBytes + 1, 1)))}
            << QStringLiteral("at most 65536 (64 KiB) in one value");

        // Sixteen values of 64 KiB are 1 MiB; a seventeenth is over it.
        Bus::Nodes full{list(16)};
        // With the list header first, these sixteen values of 65536 bytes total exactly 1048576.
        for (int i = 0; i < 16; ++i)
            full.append(value(Descriptor(DescType::utf8Text, fullValue)));
        QTest::newRow("values together at the limit") << full << QString();
        Bus::Nodes over = full;
        // The header's count goes to 17 so the tree still matches its nodes. The message's 1048578
        // is 1048576 plus the two bytes that the text "x" holds.
        over.first().children = 17;
        over.append(value(Descriptor::text(QStringLiteral("x"))));
        QTest::newRow("values together over it")
            << over << QStringLiteral("hold 1048578 bytes; the program takes at most 1048576 (1 MiB) in one descriptor.");
    }

    void limits()
    {
        QFETCH(Bus::Nodes, nodes);
        QFETCH(QString, refusal);
        // overLimits returns a message when it refuses a tree and nothing when it takes it.
        const std::optional<QString> refused = Bus::overLimits(nodes);
        if (refusal.isEmpty()) {
            // On failure the unexpected refusal is printed.
            QVERIFY2(!refused, qPrintable(refused.value_or(QString())));
            // A tree that passes the limits must also decode.
            QVERIFY(Bus::unflatten(nodes));
        } else {
            QVERIFY(refused);
            // Only a part of the message is matched, so a row's text can leave out the words
            // before it.
            QVERIFY2(refused->contains(refusal), qPrintable(*refused));
        }
    }

    void loggedValues_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("shown");

        // The refusal-free cases below put loggedValueCharacters at 200: the name plus "tail" is
        // 204 characters.
        const QString limit(ExportLimits::loggedValueCharacters, u'n');
        QTest::newRow("a name at the limit") << QVariant(limit) << limit;
        // A longer string keeps its first 200 characters, then an ellipsis and the full length in
        // parentheses.
        QTest::newRow("a longer name") << QVariant(limit + QStringLiteral("tail"))
                                       << limit + QStringLiteral("\u2026 (204 characters)");
        // A character outside the basic plane is not cut in two.
        const QString split = QString(ExportLimits::loggedValueCharacters - 1, u'n') + QStringLiteral("\U0001F600xyz");
        QTest::newRow("a character in two halves")
            << QVariant(split) << QString(ExportLimits::loggedValueCharacters - 1, u'n') + QStringLiteral("\u2026 (204 characters)");
        // Each key and each string value inside a dictionary or list is shortened on its own (200
        // + 1 = 201 characters). The number 5 is shown whole, in the "{ key = (items); }" form.
        QTest::newRow("a dictionary's keys and values")
            << QVariant(QVariantMap{{limit + u'k', QVariantList{limit + u'v', 5}}})
            << QStringLiteral("{ %1\u2026 (201 characters) = (%1\u2026 (201 characters), 5); }").arg(limit);
        // Data is shown as two hex digits per byte, cut after 200 digits, which is 100 of the 1000
        // bytes. The length leads and no character count follows. The replace turns each "00" pair
        // into "01".
        QTest::newRow("data") << QVariant(QByteArray(1000, '\x01'))
                              << QStringLiteral("{length = 1000, bytes = 0x%1\u2026}").arg(QString(200, u'0').replace(
                                     QStringLiteral("00"), QStringLiteral("01")));
        QTest::newRow("an address") << QVariant(QUrl(QStringLiteral("file:///") + limit))
                                    << QStringLiteral("file:///") + limit.left(192) + QStringLiteral("\u2026 (208 characters)");
    }

    void loggedValues()
    {
        QFETCH(QVariant, value);
        QFETCH(QString, shown);
        // logged is the shortened form written to the log.
        QCOMPARE(SystemLog::logged(value), shown);
        // Turning a value into text still takes all of it.
        if (value.typeId() == QMetaType::QString)
            QCOMPARE(SystemLog::describe(value), value.toString());
    }
};

QTEST_GUILESS_MAIN(TestScriptingBus)
#include "tst_scriptingbus.moc"
