/*
 * Builds the suite's identifiers, bus names and service addresses from settings compiled in as
 * macros, each of which an environment variable can override. The derived identifiers all start
 * from suiteIdentifier(), so overriding it moves every one of them.
 */
#include "Platform/Deployment.h"

#include <QtGlobal>

namespace Platform::Deployment {

namespace {

QString setting(const char *name, const char *builtIn)
{
    const QString fromEnvironment = qEnvironmentVariable(name);
    // An environment variable that is set but empty counts as unset, so the built-in value wins.
    return fromEnvironment.isEmpty() ? QString::fromUtf8(builtIn) : fromEnvironment;
}

} // namespace

QString suiteIdentifier() { return setting("QUORVELLA_SUITE_ID", QUORVELLA_SUITE_ID); }
QString extensionIdentifier() { return suiteIdentifier() + QStringLiteral(".extension"); }
QString exportIdentifier() { return suiteIdentifier() + QStringLiteral(".export"); }
QString appGroup() { return QStringLiteral("group.") + suiteIdentifier(); }
QString keychainKey() { return suiteIdentifier() + QStringLiteral(".session"); }
QString keychainAccessGroup()
{
    return setting("QUORVELLA_TEAM_PREFIX", QUORVELLA_TEAM_PREFIX) + u'.' + suiteIdentifier()
           + QStringLiteral(".keychain-group");
}
QString dbusNotificationInterface() { return suiteIdentifier() + QStringLiteral(".Notifications"); }
// Dots become slashes: a suite identifier a.b.c gives the object path /a/b/c.
QString dbusNotificationPath() { return u'/' + suiteIdentifier().replace(u'.', u'/'); }

QUrl serviceUrl() { return QUrl(setting("QUORVELLA_SERVICE_URL", QUORVELLA_SERVICE_URL)); }
QUrl webApplicationUrl() { return QUrl(setting("QUORVELLA_WEB_APP_URL", QUORVELLA_WEB_APP_URL)); }
QUrl aboutPageUrl() { return QUrl(setting("QUORVELLA_ABOUT_URL", QUORVELLA_ABOUT_URL)); }
QUrl updateHostUrl() { return QUrl(setting("QUORVELLA_UPDATE_URL", QUORVELLA_UPDATE_URL)); }
QString loginApplicationId() { return setting("QUORVELLA_LOGIN_APP_ID", QUORVELLA_LOGIN_APP_ID); }
QUrl errorReportUrl() { return QUrl(setting("QUORVELLA_ERROR_REPORT_URL", QUORVELLA_ERROR_REPORT_URL)); }

int updateStallLimitMs()
{
    bool valid = false;
    const int ms = setting("QUORVELLA_UPDATE_STALL_LIMIT_MS", "60000").toInt(&valid);
    // Text that is not a whole number falls back to 60000, and so do zero and negative values:
    // "abc" and "-5" both give 60 s.
    return valid && ms > 0 ? ms : 60000;
}

} // namespace Platform::Deployment
