/*
 * Builds the client's own errors and renders any error as one line of text, with each
 * user-information entry written as key=value.
 */
#include "Halvane/Error.h"

#include <QStringList>

namespace Halvane {

Error Error::sdkClient(const QString &message)
{
    return {QStringLiteral("SDKClient"), 1, {{QStringLiteral("message"), message}}};
}

QString Error::description() const
{
    QStringList entries;
    for (auto it = userInfo.constBegin(); it != userInfo.constEnd(); ++it)
        entries.append(it.key() + u'=' + it.value().toString());
    // For sdkClient("x") this gives: Error Domain=SDKClient Code=1 UserInfo={message=x}.
    return QStringLiteral("Error Domain=%1 Code=%2 UserInfo={%3}")
        .arg(domain, QString::number(code), entries.join(QStringLiteral(", ")));
}

} // namespace Halvane
