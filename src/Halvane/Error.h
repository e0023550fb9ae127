#pragma once

#include <QString>
#include <QVariantMap>

namespace Halvane {

// An error as the client's callbacks hand it on: a domain, a code and user information. The
// client's own errors have the domain "SDKClient", code 1 and one "message"; errors of the web
// engine and of the file system are passed on in their own domains, unchanged.
struct Error
{
    QString domain;
    int code = 0;
    QVariantMap userInfo;

    static Error sdkClient(const QString &message);

    QString description() const;

    friend bool operator==(const Error &, const Error &) = default;
};

} // namespace Halvane
