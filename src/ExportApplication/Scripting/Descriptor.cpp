/*
 * Builds and reads scripting values that carry a four-character type code with either raw bytes or
 * child descriptors. The factories encode each scalar as little-endian bytes tagged with its type.
 * The readers check the type and the byte length, and return none on any mismatch. Lists and
 * records both hold their children in m_items, and a record keeps m_keywords in step with its
 * items, one keyword per index. operator== and describe walk that tree recursively: the first to
 * compare two values, the second to render one for logs.
 */
#include "ExportApplication/Scripting/Descriptor.h"

#include <QHash>
#include <QStringList>
#include <QtEndian>

#include <limits>

namespace Scripting {

namespace {

// Packs the value's bytes in little-endian order whatever the host order, giving exactly sizeof(T)
// bytes; qint16 0x0102 gives bytes 02 01.
template<typename T>
QByteArray littleEndian(T value)
{
    QByteArray bytes(sizeof(T), Qt::Uninitialized);
    qToLittleEndian(value, bytes.data());
    return bytes;
}

// The reverse, returning none unless the array holds exactly sizeof(T) bytes, so data of the wrong
// length reads as none instead of being read short or past its end.
template<typename T>
std::optional<T> fromLittleEndian(const QByteArray &bytes)
{
    if (bytes.size() != qsizetype(sizeof(T)))
        return std::nullopt;
    return qFromLittleEndian<T>(bytes.constData());
}

} // namespace

QString fourCharCodeText(FourCharCode code)
{
    // Takes the bytes from highest to lowest, so fourCharCode("list") gives 'l','i','s','t' back
    // in reading order; Latin-1 maps each byte to one character, high bytes included.
    const char characters[4] = {char(code >> 24), char(code >> 16), char(code >> 8), char(code)};
    return QString::fromLatin1(characters, 4);
}

Descriptor Descriptor::text(const QString &text)
{
    QByteArray bytes;
    // Each UTF-16 code unit becomes two little-endian bytes, and a surrogate pair becomes two
    // units; "Hi" gives 48 00 69 00.
    for (const QChar unit : text)
        bytes += littleEndian(unit.unicode());
    return {DescType::unicodeText, bytes};
}

Descriptor Descriptor::utf8Text(const QString &text)
{
    return {DescType::utf8Text, text.toUtf8()};
}

Descriptor Descriptor::int16(qint16 value) { return {DescType::sInt16, littleEndian(value)}; }
Descriptor Descriptor::int32(qint32 value) { return {DescType::sInt32, littleEndian(value)}; }
Descriptor Descriptor::int64(qint64 value) { return {DescType::sInt64, littleEndian(value)}; }
Descriptor Descriptor::uint16(quint16 value) { return {DescType::uInt16, littleEndian(value)}; }
Descriptor Descriptor::uint32(quint32 value) { return {DescType::uInt32, littleEndian(value)}; }
Descriptor Descriptor::uint64(quint64 value) { return {DescType::uInt64, littleEndian(value)}; }
Descriptor Descriptor::float64(double value) { return {DescType::float64, littleEndian(value)}; }
// Stores one byte, 1 or 0; booleanValue reads it back only when the data is exactly one byte long.
Descriptor Descriptor::boolean(bool value) { return {DescType::boolean, QByteArray(1, value ? 1 : 0)}; }
Descriptor Descriptor::typeCode(FourCharCode code) { return {DescType::type, littleEndian(code)}; }
Descriptor Descriptor::enumCode(FourCharCode code) { return {DescType::enumerated, littleEndian(code)}; }
Descriptor Descriptor::missingValue() { return {DescType::missingValue, {}}; }
Descriptor Descriptor::list() { return {DescType::list, {}}; }

Descriptor Descriptor::record(FourCharCode type)
{
    // The record flag is kept apart from the type, so records of 'reco' and of 'obj ' both count
    // as records while isList stays false.
    Descriptor descriptor(type, {});
    descriptor.m_isRecord = true;
    return descriptor;
}

Descriptor Descriptor::recordWithFields(FourCharCode type, const QList<std::pair<FourCharCode, Descriptor>> &fields)
{
    Descriptor descriptor = record(type);
    descriptor.m_keywords.reserve(fields.size());
    descriptor.m_items.reserve(fields.size());
    // Maps each keyword to its item index so a repeated keyword is found without a linear search;
    // fields (a,1),(b,2),(a,3) give keywords a,b and items 3,2.
    QHash<FourCharCode, qsizetype> places;
    places.reserve(fields.size());
    for (const auto &[keyword, value] : fields) {
        const auto place = places.constFind(keyword);
        if (place != places.cend()) {
            descriptor.m_items[*place] = value;
            continue;
        }
        places.insert(keyword, descriptor.m_items.size());
        descriptor.m_keywords.append(keyword);
        descriptor.m_items.append(value);
    }
    return descriptor;
}

std::optional<qint64> Descriptor::int64Value() const
{
    switch (m_type) {
    case DescType::sInt16:
        return fromLittleEndian<qint16>(m_data);
    case DescType::sInt32:
        return fromLittleEndian<qint32>(m_data);
    case DescType::sInt64:
        return fromLittleEndian<qint64>(m_data);
    case DescType::uInt16:
        return fromLittleEndian<quint16>(m_data);
    case DescType::uInt32:
        return fromLittleEndian<quint32>(m_data);
    // An unsigned value above the qint64 maximum can't be returned as signed, so it gives none
    // rather than a wrapped negative number.
    case DescType::uInt64: {
        const auto value = fromLittleEndian<quint64>(m_data);
        if (!value || *value > quint64(std::numeric_limits<qint64>::max()))
            return std::nullopt;
        return qint64(*value);
    }
    default:
        return std::nullopt;
    }
}

qint32 Descriptor::int32Value() const
{
    const auto value = int64Value();
    // Out-of-range values and non-integers both give 0, so a caller can't tell a stored 0 from a
    // failure; uint32 3000000000 yields 0.
    if (!value || *value < std::numeric_limits<qint32>::min() || *value > std::numeric_limits<qint32>::max())
        return 0;
    return qint32(*value);
}

std::optional<double> Descriptor::doubleValue() const
{
    // float64 is tried first; integer types are then widened, and 64-bit values beyond 2^53 may
    // round when they become a double.
    if (m_type == DescType::float64)
        return fromLittleEndian<double>(m_data);
    if (const auto value = int64Value())
        return double(*value);
    return std::nullopt;
}

std::optional<bool> Descriptor::booleanValue() const
{
    if (m_type == DescType::boolean && m_data.size() == 1)
        return m_data.at(0) != 0;
    return std::nullopt;
}

std::optional<FourCharCode> Descriptor::codeValue() const
{
    if (m_type != DescType::type && m_type != DescType::enumerated)
        return std::nullopt;
    return fromLittleEndian<FourCharCode>(m_data);
}

std::optional<QString> Descriptor::stringValue() const
{
    if (m_type == DescType::unicodeText) {
        QString text;
        // Reads two bytes at a time; the condition i + 1 < size drops a trailing odd byte instead
        // of reading past the end.
        for (qsizetype i = 0; i + 1 < m_data.size(); i += 2)
            text.append(QChar(qFromLittleEndian<quint16>(m_data.constData() + i)));
        return text;
    }
    if (m_type == DescType::utf8Text)
        return QString::fromUtf8(m_data);
    // Integer descriptors give their decimal text, so int32 -7 gives "-7"; every other type gives
    // none.
    if (const auto value = int64Value())
        return QString::number(*value);
    return std::nullopt;
}

Descriptor Descriptor::item(qsizetype position) const
{
    // Positions are 1-based; 0, negatives and positions past the end give the null descriptor. A
    // record's field values can be reached here too, in keyword order.
    if (position < 1 || position > m_items.size())
        return {};
    return m_items.at(position - 1);
}

void Descriptor::insert(const Descriptor &item, qsizetype position)
{
    // Records and scalars ignore the call, so a record grows only through setField and keeps
    // m_keywords in step with m_items.
    if (!isList())
        return;
    // With items x,y: position 2 gives x,z,y, while position 3 or 0 appends to give x,y,z.
    if (position < 1 || position > m_items.size())
        m_items.append(item);
    else
        m_items.insert(position - 1, item);
}

std::optional<Descriptor> Descriptor::field(FourCharCode keyword) const
{
    const qsizetype index = m_keywords.indexOf(keyword);
    // A non-record gives none even when the keyword search succeeds.
    if (!m_isRecord || index < 0)
        return std::nullopt;
    return m_items.at(index);
}

void Descriptor::setField(FourCharCode keyword, const Descriptor &value)
{
    if (!m_isRecord)
        return;
    const qsizetype index = m_keywords.indexOf(keyword);
    if (index >= 0) {
        m_items[index] = value;
        return;
    }
    // Appending to both lists together keeps each keyword at the same index as its value.
    m_keywords.append(keyword);
    m_items.append(value);
}

bool operator==(const Descriptor &a, const Descriptor &b)
{
    // Compares type, bytes, the record flag and keyword order first, then the items one by one,
    // recursing into nested lists and records; the same fields in a different order make two
    // records unequal.
    if (a.m_type != b.m_type || a.m_data != b.m_data || a.m_isRecord != b.m_isRecord || a.m_keywords != b.m_keywords
        || a.m_items.size() != b.m_items.size())
        return false;
    for (qsizetype i = 0; i < a.m_items.size(); ++i)
        if (!(a.m_items.at(i) == b.m_items.at(i)))
            return false;
    return true;
}

QString describe(const Descriptor &descriptor)
{
    // Nested items are described by recursion, so a record inside a list shows as
    // 'list'['reco'[kw:...]].
    const QString type = QStringLiteral("'") + fourCharCodeText(descriptor.type()) + u'\'';
    if (descriptor.isList() || descriptor.isRecord()) {
        QStringList parts;
        for (qsizetype i = 1; i <= descriptor.numberOfItems(); ++i) {
            const QString item = describe(descriptor.item(i));
            // Item i pairs with keyword i - 1 because items count from 1 and keywords from 0.
            parts.append(descriptor.isRecord()
                             ? fourCharCodeText(descriptor.keywords().at(i - 1)) + QStringLiteral(":") + item
                             : item);
        }
        return type + QStringLiteral("[") + parts.join(QStringLiteral(", ")) + u']';
    }
    // Checked before codes and numbers, so integers show as quoted decimal text such as
    // 'long'("5"), and only float64 reaches the number case.
    if (const auto text = descriptor.stringValue())
        return type + QStringLiteral("(\"") + *text + QStringLiteral("\")");
    if (const auto code = descriptor.codeValue())
        return type + QStringLiteral("('") + fourCharCodeText(*code) + QStringLiteral("')");
    if (const auto number = descriptor.doubleValue())
        return type + u'(' + QString::number(*number) + u')';
    // Anything else, such as a boolean or a missing value, shows its raw bytes as hex, for example
    // 'bool'(01).
    return type + u'(' + QString::fromLatin1(descriptor.data().toHex()) + u')';
}

} // namespace Scripting
