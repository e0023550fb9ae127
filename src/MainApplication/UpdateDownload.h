#pragma once

#include <QObject>
#include <QSaveFile>
#include <QUrl>

#include <optional>

class QNetworkAccessManager;
class QNetworkReply;

// One download of the update package into a folder, under the address's last path component. The
// package there is replaced only once the new one is complete: until then it stays as it was, and a
// failed or abandoned download leaves nothing behind.
class UpdateDownload : public QObject
{
    Q_OBJECT

public:
    // Starts at once. An empty `folder` means there is nowhere to save to.
    UpdateDownload(QNetworkAccessManager &network, const QUrl &from, const QString &folder,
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
    QSaveFile m_file;
    QString m_fileError;
    QNetworkReply *m_reply = nullptr;
};
