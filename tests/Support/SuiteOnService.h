#pragma once

// Points the suite's programs at a stand-in service for an end-to-end test: the deployment
// settings of this process and of every program it starts, the container program "installed"
// where it was built with its alerts answering themselves, and (optionally) a configuration
// folder of the test's own, so tests that run side by side never share the app group's settings.

#include <QByteArray>
#include <QFileInfo>
#include <QString>
#include <QTemporaryDir>
#include <QUrl>

inline void pointSuiteAtService(const QUrl &service, const QString &containerPath,
                                const QTemporaryDir *ownConfiguration = nullptr)
{
    const QByteArray url = service.toEncoded();
    for (const char *setting : {"QUORVELLA_SERVICE_URL", "QUORVELLA_WEB_APP_URL", "QUORVELLA_UPDATE_URL"})
        qputenv(setting, url);
    qputenv("QUORVELLA_ABOUT_URL", url + "/about");
    qputenv("QUORVELLA_ERROR_REPORT_URL", url + "/error-reports");
    qputenv("QUORVELLA_APPLICATION_PATH", QFileInfo(containerPath).absolutePath().toUtf8());
    qputenv("QUORVELLA_ALERT_TEST_ANSWERS", "");
    if (ownConfiguration)
        qputenv("XDG_CONFIG_HOME", ownConfiguration->path().toUtf8());
}
