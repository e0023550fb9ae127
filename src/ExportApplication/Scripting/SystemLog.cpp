#include "ExportApplication/Scripting/SystemLog.h"

#include "Platform/Log.h"

#include <QSizeF>
#include <QStringList>
#include <QUrl>

namespace Scripting::SystemLog {

void info(const QString &text)
{
    Platform::printLine(QStringLiteral("[Quorvella] INFO - ") + text);
}

void error(const QString &text)
{
    Platform::printLine(QStringLiteral("[Quorvella] ERROR in ") + text);
}

QString describe(const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return QStringLiteral("(null)");
    switch (value.typeId()) {
    case QMetaType::QUrl:
        return value.toUrl().isEmpty() ? QStringLiteral("(null)") : value.toUrl().toString(QUrl::FullyEncoded);
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    case QMetaType::QByteArray:
        return QStringLiteral("{length = %1, bytes = 0x%2}")
            .arg(value.toByteArray().size())
            .arg(QString::fromLatin1(value.toByteArray().toHex()));
    case QMetaType::QSizeF:
        return QStringLiteral("{%1, %2}").arg(value.toSizeF().width()).arg(value.toSizeF().height());
    case QMetaType::QVariantMap: {
        const QVariantMap map = value.toMap();
        QStringList entries;
        for (auto it = map.cbegin(); it != map.cend(); ++it)
            entries.append(it.key() + QStringLiteral(" = ") + describe(it.value()) + u';');
        return entries.isEmpty() ? QStringLiteral("{}") : QStringLiteral("{ ") + entries.join(u' ') + QStringLiteral(" }");
    }
    case QMetaType::QVariantList: {
        QStringList items;
        for (const QVariant &item : value.toList())
            items.append(describe(item));
        return QStringLiteral("(") + items.join(QStringLiteral(", ")) + u')';
    }
    default:
        return value.toString();
    }
}

} // namespace Scripting::SystemLog
