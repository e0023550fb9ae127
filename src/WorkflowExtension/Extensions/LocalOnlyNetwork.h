#pragma once

#include <QQmlNetworkAccessManagerFactory>

// The network of the extension's QML engine: only the module's own files (qrc:, file:) load.
// Service HTML shown as rich text could otherwise fetch remote images or style sheets.
class LocalOnlyNetworkAccessManagerFactory final : public QQmlNetworkAccessManagerFactory
{
public:
    // Runs on the engine's loader threads.
    QNetworkAccessManager *create(QObject *parent) override;
};
