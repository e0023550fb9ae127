#pragma once

#include <QString>
#include <QUrl>

// Identifiers and deployment settings. Settings are compiled in; an environment variable of the
// same name (QUORVELLA_SERVICE_URL, ...) overrides each one, which is how tests point the suite at
// a stand-in service on a free port.
namespace Platform::Deployment {

QString suiteIdentifier();        // com.quorvella.fcp, the container program's bundle identifier
QString extensionIdentifier();    // <suite>.extension
QString exportIdentifier();       // <suite>.export
QString appGroup();               // group.<suite>
QString keychainKey();            // <suite>.session
QString keychainAccessGroup();    // <team prefix>.<suite>.keychain-group
QString dbusNotificationInterface(); // com.quorvella.fcp.Notifications
QString dbusNotificationPath();      // /com/quorvella/fcp

QUrl serviceUrl();          // where the client script reaches the service
QUrl webApplicationUrl();
QUrl aboutPageUrl();
QUrl updateHostUrl();       // serves the version file and the update package
QString loginApplicationId();
QUrl errorReportUrl();

int updateStallLimitMs();   // an update download that receives nothing this long fails; 60 s

} // namespace Platform::Deployment
