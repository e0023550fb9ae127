#pragma once

#include <QObject>
#include <QString>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

class QNetworkAccessManager;
class QTimer;

// Reads the newest published version from the update host at once and every 30 minutes and says
// whether it is newer than the running extension. Only a whole HTTP 200 answer whose trimmed body
// looks like a version counts: an error page or an answer cut short is no version. Main thread only.
class AppVersionChecker : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the split view")
    Q_PROPERTY(QString upToDateVersion READ upToDateVersion NOTIFY upToDateVersionChanged FINAL)
    Q_PROPERTY(bool newVersionAvailable READ newVersionAvailable NOTIFY newVersionAvailableChanged FINAL)

public:
    static constexpr int checkPeriodMs = 1800 * 1000;

    // Starts the timer and the first check before it returns. `updateHost` is the scheme and host
    // the version file lives on.
    AppVersionChecker(QNetworkAccessManager &network, QString runningVersion, QUrl updateHost,
                      QObject *parent = nullptr);

    QString upToDateVersion() const { return m_upToDateVersion; }
    bool newVersionAvailable() const { return m_newVersionAvailable; }
    QString runningVersion() const { return m_runningVersion; }

    // Compares texts as numbers where both hold digits at the same place, else character by
    // character; a text that ends first orders first. Negative, zero or positive.
    static int compareNumerically(const QString &lhs, const QString &rhs);
    // Whether `text` looks like a version: digits and dots, perhaps a short suffix.
    static bool looksLikeVersion(const QString &text);

    // Runs a check now (the timer calls it).
    void checkVersion();

signals:
    void upToDateVersionChanged();
    void newVersionAvailableChanged();
    // A check ended, with or without a new reading.
    void checked();

private:
    void adopt(const QString &newest);

    QNetworkAccessManager &m_network;
    const QString m_runningVersion;
    const QUrl m_updateHost;
    QTimer *m_timer = nullptr;
    QString m_upToDateVersion;
    bool m_newVersionAvailable = false;
};
