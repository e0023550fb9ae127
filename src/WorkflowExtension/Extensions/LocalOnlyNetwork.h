#pragma once

#include <QQmlNetworkAccessManagerFactory>

// The network of the extension's QML engine: only the module's own resources (qrc:) load, so no
// address from the service shown in a view (an image source, a request) ever opens a connection or
// a local file. The comment text does not rely on it: its renderer loads nothing at all.
class LocalOnlyNetworkAccessManagerFactory final : public QQmlNetworkAccessManagerFactory
{
public:
    // Runs on the engine's loader threads.
    QNetworkAccessManager *create(QObject *parent) override;
};
