/*
 * Builds the scripting log lines and value descriptions. describe() renders a QVariant
 * recursively, with cut() shortening each text, address and data inside it to a limit. info() and
 * error() cut the finished line to the line limit. The public describe() passes whole, so nothing
 * is shortened.
 */
#include "ExportApplication/Scripting/SystemLog.h"

#include "ExportApplication/ExportLimits.h"
#include "Platform/Log.h"

#include <QSizeF>
#include <QStringList>
#include <QUrl>

namespace Scripting::SystemLog {

namespace {

// As a limit: no text is shortened.
constexpr qsizetype whole = -1;

// `text` when it has at most `limit` characters (any length for `whole`); else its start and its length.
QString cut(const QString &text, qsizetype limit)
{
    if (limit == whole || text.size() <= limit)
        return text;
    // A surrogate pair is not split.
    const qsizetype end = text.at(limit - 1).isHighSurrogate() ? limit - 1 : limit;
    return text.left(end) + QStringLiteral("\u2026 (%1 characters)").arg(text.size());
}

QString describe(const QVariant &value, qsizetype limit)
{
    if (!value.isValid() || value.isNull())
        return QStringLiteral("(null)");
    switch (value.typeId()) {
    case QMetaType::QUrl:
        // An empty URL is shown as none.
        return value.toUrl().isEmpty() ? QStringLiteral("(null)") : cut(value.toUrl().toString(QUrl::FullyEncoded), limit);
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    case QMetaType::QByteArray: {
        const QByteArray bytes = value.toByteArray();
        // Two hexadecimal digits a byte: the shown bytes stay within the limit.
        const QByteArray shown = limit == whole ? bytes : bytes.left(limit / 2);
        return QStringLiteral("{length = %1, bytes = 0x%2%3}")
            .arg(bytes.size())
            .arg(QString::fromLatin1(shown.toHex()))
            .arg(shown.size() < bytes.size() ? QStringLiteral("\u2026") : QString());
    }
    case QMetaType::QSizeF:
        return QStringLiteral("{%1, %2}").arg(value.toSizeF().width()).arg(value.toSizeF().height());
    case QMetaType::QVariantMap: {
        const QVariantMap map = value.toMap();
        QStringList entries;
        for (auto it = map.cbegin(); it != map.cend(); ++it)
            entries.append(cut(it.key(), limit) + QStringLiteral(" = ") + describe(it.value(), limit) + u';');
        return entries.isEmpty() ? QStringLiteral("{}") : QStringLiteral("{ ") + entries.join(u' ') + QStringLiteral(" }");
    }
    case QMetaType::QVariantList: {
        QStringList items;
        for (const QVariant &item : value.toList())
            items.append(describe(item, limit));
        // An empty list gives "()".
        return QStringLiteral("(") + items.join(QStringLiteral(", ")) + u')';
    }
    default:
        return cut(value.toString(), limit);
    }
}

} // namespace

void info(const QString &text)
{
    // The cut counts the prefix too, so the text itself keeps fewer characters than the limit.
    Platform::printLine(cut(QStringLiteral("[Quorvella] INFO - ") + text, ExportLimits::loggedLineCharacters));
}

void error(const QString &text)
{
    Platform::printLine(cut(QStringLiteral("[Quorvella] ERROR in ") + text, ExportLimits::loggedLineCharacters));
}

QString describe(const QVariant &value)
{
    return describe(value, whole);
}

QString logged(const QVariant &value)
{
    return describe(value, ExportLimits::loggedValueCharacters);
}

QString logged(const QString &text)
{
    return cut(text, ExportLimits::loggedValueCharacters);
}

} // namespace Scripting::SystemLog
