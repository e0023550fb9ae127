#pragma once

#include <QObject>
#include <QTemporaryFile>
#include <QTimer>
#include <QUrl>

#include <optional>

class QNetworkAccessManager;
class QNetworkReply;

// One download of the update package into a folder, under the address's last path component. The
// package is written beside its final name and then put in the place of whatever has that name (a
// link is replaced, never written through): until then the earlier one stays as it was, and a failed
// or abandoned download leaves nothing behind.
class UpdateDownload : public QObject
{
    Q_OBJECT

public:
    // Starts at once. An empty `folder` means there is nowhere to save to. A transfer that receives
    // nothing for `stallLimitMs` fails.
    UpdateDownload(QNetworkAccessManager &network, const QUrl &from, const QString &folder, int stallLimitMs,
                   QObject *parent = nullptr);
    // Abandons a download that has not finished; `finished` is not emitted then.
    ~UpdateDownload() override;

    QString destination() const { return m_destination; }

signals:
    // Once. No value: the package is saved at destination(); else the line that tells why not.
    void finished(const std::optional<QString> &failure);

private:
    void receive();
    void complete();
    std::optional<QString> responseFailure() const;
    std::optional<QString> save();
    bool isSuccessResponse() const;
    bool openFile();

    QString m_destination;
    QTemporaryFile m_file;
    QString m_fileError;
    QNetworkReply *m_reply = nullptr;
    QTimer m_stall;
    bool m_stalled = false;
};
