#pragma once

#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// The service's records, kept as the JSON objects the client script hands on (keys = the record
// field names), and the changes the API makes to them.
class ServiceData
{
public:
    // The three folders in their fixed order.
    static const QStringList folderNames;

    // Builds the records from the fixture documents; on a broken fixture returns nothing and
    // explains in `error`.
    struct Fixtures
    {
        QJsonArray proofs, workflows, comments, users;
        QJsonObject folders;
    };
    static std::optional<ServiceData> fromFixtures(const Fixtures &fixtures, QString *error);

    std::optional<QJsonArray> folder(const QString &name) const;
    QJsonArray allFolders() const;
    std::optional<QJsonObject> proof(const QString &id) const;
    std::optional<QJsonObject> workflow(const QString &id) const;
    std::optional<QJsonObject> user(const QString &id) const;
    std::optional<QJsonArray> comments(const QString &proofId) const;
    bool hasComment(const QString &id) const { return m_commentIndex.contains(id); }

    // The resulting state, or nothing when there is no such comment.
    std::optional<QString> mark(const QString &commentId, const QString &state);
    std::optional<QString> unmark(const QString &commentId, const QString &state);

    struct NewReply
    {
        QString proofId;
        QString parentCommentId;
        QString text;
        qint64 pageNumber = 0;
        bool isPrivate = false;
        QString authorId;
    };
    // The new reply, or nothing when the proof, the parent comment (on that proof) or the author
    // is unknown.
    std::optional<QJsonObject> addReply(const NewReply &reply);

    // Appends file records to a comment's attachments; false when there is no such comment.
    bool attach(const QString &commentId, const QJsonArray &files);

private:
    // The stored comment, or null when there is none with that id.
    QJsonObject *findComment(const QString &id);

    QHash<QString, QJsonObject> m_proofs;
    QHash<QString, QStringList> m_folders;
    QHash<QString, QJsonObject> m_workflows;
    QHash<QString, QJsonObject> m_users;
    QList<QJsonObject> m_comments;           // in the service's order
    QHash<QString, qsizetype> m_commentIndex; // comment id -> position in m_comments
};

// Now in the service's date form, e.g. 2024-03-05T14:07:09.042Z.
QString serviceDateNow();
