#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>
#include <utility>

namespace Scripting {

// A four-character code, first character in the highest byte.
using FourCharCode = quint32;

constexpr FourCharCode fourCharCode(const char (&code)[5])
{
    return FourCharCode(quint8(code[0])) << 24 | FourCharCode(quint8(code[1])) << 16
        | FourCharCode(quint8(code[2])) << 8 | FourCharCode(quint8(code[3]));
}

// The four characters of `code` in reading order.
QString fourCharCodeText(FourCharCode code);

// Descriptor types and keywords of the scripting values.
namespace DescType {
inline constexpr FourCharCode null = fourCharCode("null");
inline constexpr FourCharCode sInt16 = fourCharCode("shor");
inline constexpr FourCharCode sInt32 = fourCharCode("long");
inline constexpr FourCharCode sInt64 = fourCharCode("comp");
inline constexpr FourCharCode uInt16 = fourCharCode("ushr");
inline constexpr FourCharCode uInt32 = fourCharCode("magn");
inline constexpr FourCharCode uInt64 = fourCharCode("ucom");
inline constexpr FourCharCode float64 = fourCharCode("doub");
inline constexpr FourCharCode boolean = fourCharCode("bool");
inline constexpr FourCharCode unicodeText = fourCharCode("utxt");
inline constexpr FourCharCode utf8Text = fourCharCode("utf8");
inline constexpr FourCharCode fileURL = fourCharCode("furl");
inline constexpr FourCharCode list = fourCharCode("list");
inline constexpr FourCharCode record = fourCharCode("reco");
inline constexpr FourCharCode type = fourCharCode("type");
inline constexpr FourCharCode enumerated = fourCharCode("enum");
inline constexpr FourCharCode objectSpecifier = fourCharCode("obj ");
inline constexpr FourCharCode missingValue = fourCharCode("msng");
} // namespace DescType

namespace Keyword {
inline constexpr FourCharCode userRecordFields = fourCharCode("usrf");
inline constexpr FourCharCode interactionLevel = fourCharCode("inte");
inline constexpr FourCharCode objectClass = fourCharCode("kocl");   // of a make command
inline constexpr FourCharCode properties = fourCharCode("prdt");    // of a make command
inline constexpr FourCharCode directObject = fourCharCode("----");
} // namespace Keyword

// A scripting value: a type code with its bytes, or a list of items, or a record of keyed fields.
// Integers, doubles and UTF-16 text keep their bytes little-endian. List positions count from 1.
class Descriptor
{
public:
    // The null descriptor.
    Descriptor() = default;
    Descriptor(FourCharCode type, QByteArray data) : m_type(type), m_data(std::move(data)) {}

    static Descriptor text(const QString &text);     // 'utxt'
    static Descriptor utf8Text(const QString &text); // 'utf8'
    static Descriptor int16(qint16 value);
    static Descriptor int32(qint32 value);
    static Descriptor int64(qint64 value);
    static Descriptor uint16(quint16 value);
    static Descriptor uint32(quint32 value);
    static Descriptor uint64(quint64 value);
    static Descriptor float64(double value);
    static Descriptor boolean(bool value);
    static Descriptor typeCode(FourCharCode code);   // 'type'
    static Descriptor enumCode(FourCharCode code);   // 'enum'
    static Descriptor missingValue();
    static Descriptor list();
    // An empty record of `type` ('reco' for a plain record, 'obj ' for an object specifier).
    static Descriptor record(FourCharCode type = DescType::record);
    // A record of `type` with `fields` in order, made in time linear in their number; a keyword that
    // comes again replaces the earlier field's value in its place, as setField does.
    static Descriptor recordWithFields(FourCharCode type, const QList<std::pair<FourCharCode, Descriptor>> &fields);

    FourCharCode type() const { return m_type; }
    QByteArray data() const { return m_data; }
    bool isNull() const { return m_type == DescType::null; }
    bool isList() const { return m_type == DescType::list; }
    // A record of any type: its items are keyed fields.
    bool isRecord() const { return m_isRecord; }

    // Text of text types, and the decimal text of integers; none for every other type.
    std::optional<QString> stringValue() const;
    // The value of an integer type as a signed 32-bit integer; 0 when it does not fit or is not an integer.
    qint32 int32Value() const;
    // The value of an integer type as a signed 64-bit integer, when it fits.
    std::optional<qint64> int64Value() const;
    std::optional<double> doubleValue() const;
    std::optional<bool> booleanValue() const;
    // The code of a 'type' or 'enum' descriptor.
    std::optional<FourCharCode> codeValue() const;

    // Items of a list, or the fields' values of a record, in order.
    qsizetype numberOfItems() const { return m_items.size(); }
    // The item at `position` (1-based), or the null descriptor.
    Descriptor item(qsizetype position) const;
    // Puts `item` at `position` (1-based); a position of 0 or beyond the end appends. Only for lists.
    void insert(const Descriptor &item, qsizetype position);

    // The record's field `keyword`, or none.
    std::optional<Descriptor> field(FourCharCode keyword) const;
    // Sets the record's field `keyword`, replacing an earlier one in place.
    void setField(FourCharCode keyword, const Descriptor &value);
    // The record's keywords in field order.
    QList<FourCharCode> keywords() const { return m_keywords; }

    friend bool operator==(const Descriptor &a, const Descriptor &b);

private:
    FourCharCode m_type = DescType::null;
    QByteArray m_data;
    bool m_isRecord = false;
    QList<Descriptor> m_items;
    QList<FourCharCode> m_keywords; // one per item of a record
};

// A readable form of a descriptor for log lines and test failures.
QString describe(const Descriptor &descriptor);

} // namespace Scripting
