#pragma once

#include "Faults.h"
#include "FileStore.h"
#include "ManyComments.h"
#include "ServiceData.h"

#include <QHash>
#include <QJsonArray>
#include <QObject>

// Everything the stand-in service holds: records, stored files, sessions, injected faults, the
// update files' settings and the error reports it has received. All of it starts from the
// fixtures and returns to them on reset; session tokens are issued once per run and survive resets.
class Service : public QObject
{
    Q_OBJECT

public:
    explicit Service(QObject *parent = nullptr);

    // Loads the fixtures afresh and forgets every change, fault and report; false (with `error`)
    // when the fixtures are broken, in which case nothing has changed.
    bool reset(QString *error);

    ServiceData &data() { return m_data; }
    FileStore &files() { return m_files; }
    FaultTable &faults() { return m_faults; }

    // The user a bearer token belongs to; empty for an unknown token.
    QString userForToken(QByteArrayView token) const;
    // A Session JSON object per user, each with its token.
    QJsonArray sessions() const;

    QByteArray thumbnail(const QString &fileId);
    // A fixture file's own pace: "thumbnail": false gives it no thumbnail, "thumbnailDelayMs"
    // answers its thumbnail that much later, "contentPaceMs" spreads its download over that long.
    struct FileRule
    {
        bool thumbnail = true;
        int thumbnailDelayMs = 0;
        int contentPaceMs = 0;
    };
    FileRule fileRule(const QString &fileId) const { return m_fileRules.value(fileId); }

    struct UpdateFiles
    {
        QString versionText = QStringLiteral("1.0.0");
        bool packageAvailable = true;
    };
    UpdateFiles &update() { return m_update; }

    // Proofs whose comments are made up in bulk, by proof id (until reset).
    QHash<QString, ManyComments> &manyComments() { return m_manyComments; }

    void recordErrorReport(const QByteArray &contentType, const QByteArray &body);
    const QJsonArray &errorReports() const { return m_errorReports; }

signals:
    // After a reset: requests held by a fault must not wait for ever.
    void wasReset();

private:
    ServiceData m_data;
    FileStore m_files;
    FaultTable m_faults;
    QJsonArray m_sessions;                  // fixture sessions, without tokens
    QHash<QString, QByteArray> m_tokens;    // user id -> token, for the whole run
    QHash<QString, QByteArray> m_thumbnails; // file id -> PNG
    QHash<QString, FileRule> m_fileRules;
    UpdateFiles m_update;
    QJsonArray m_errorReports;
    QHash<QString, ManyComments> m_manyComments;
};
