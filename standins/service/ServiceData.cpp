/*
 * Holds the records the service serves: proofs, workflows and users indexed by id, folders as
 * ordered lists of proof ids, and comments in a list with an id-to-position index. fromFixtures
 * validates the fixture arrays and builds all of these. The lookups copy records out, while mark,
 * unmark, addReply and attach change comments and proofs in place. Comments are only ever
 * appended, so the positions in the index stay valid.
 */
#include "ServiceData.h"

#include "FileStore.h"

#include <QDateTime>
#include <QLocale>

// This order sets the order of allFolders and of the per-folder routes.
const QStringList ServiceData::folderNames = {QStringLiteral("inbox"), QStringLiteral("outbox"), QStringLiteral("sent")};

QString serviceDateNow()
{
    // The C locale keeps digits and separators fixed. The result is UTC with milliseconds and a
    // trailing Z.
    return QLocale::c().toString(QDateTime::currentDateTimeUtc(), u"yyyy-MM-dd'T'HH:mm:ss.zzz'Z'");
}

namespace {

// Indexes records by their "id"; false when one has none or repeats one.
bool indexById(const QJsonArray &records, QHash<QString, QJsonObject> &index, const char *what, QString *error)
{
    // A record that is not an object reads as one without an id and is refused.
    for (const QJsonValue &record : records) {
        const QString id = record.toObject().value(u"id").toString();
        if (id.isEmpty() || index.contains(id)) {
            *error = QStringLiteral("%1: a record without an id or with a repeated one").arg(QLatin1StringView(what));
            return false;
        }
        index.insert(id, record.toObject());
    }
    return true;
}

std::optional<QJsonObject> record(const QHash<QString, QJsonObject> &records, const QString &id)
{
    const auto found = records.constFind(id);
    // Returns a copy, so changes made by callers do not reach the stored record.
    return found == records.constEnd() ? std::nullopt : std::optional(*found);
}

} // namespace

std::optional<ServiceData> ServiceData::fromFixtures(const Fixtures &fixtures, QString *error)
{
    ServiceData data;
    // Proofs must be indexed first because folders and comments are checked against them.
    if (!indexById(fixtures.proofs, data.m_proofs, "proofs", error)
        || !indexById(fixtures.workflows, data.m_workflows, "workflows", error)
        || !indexById(fixtures.users, data.m_users, "users", error))
        return std::nullopt;

    for (const QString &name : folderNames) {
        QStringList ids;
        // A folder missing from the fixture becomes an empty list. It is still inserted, so every
        // name in folderNames has an entry.
        for (const QJsonValue &id : fixtures.folders.value(name).toArray()) {
            if (!data.m_proofs.contains(id.toString())) {
                *error = QStringLiteral("folders: %1 names an unknown proof").arg(name);
                return std::nullopt;
            }
            ids.append(id.toString());
        }
        data.m_folders.insert(name, ids);
    }

    for (const QJsonValue &value : fixtures.comments) {
        const QJsonObject comment = value.toObject();
        const QString id = comment.value(u"id").toString();
        // Each comment needs a unique id and a known proofId. The first comment that lacks either
        // fails the whole load.
        if (id.isEmpty() || data.m_commentIndex.contains(id)
            || !data.m_proofs.contains(comment.value(u"proofId").toString())) {
            *error = QStringLiteral("comments: a comment without an id, with a repeated one or of an unknown proof");
            return std::nullopt;
        }
        // The index stores the position the comment is about to take in m_comments.
        data.m_commentIndex.insert(id, data.m_comments.size());
        data.m_comments.append(comment);
    }
    return data;
}

std::optional<QJsonArray> ServiceData::folder(const QString &name) const
{
    const auto found = m_folders.constFind(name);
    if (found == m_folders.constEnd())
        return std::nullopt;
    QJsonArray proofs;
    for (const QString &id : *found)
        proofs.append(m_proofs.value(id));
    return proofs;
}

QJsonArray ServiceData::allFolders() const
{
    QJsonArray folders;
    for (const QString &name : folderNames)
        folders.append(*folder(name));
    return folders;
}

std::optional<QJsonObject> ServiceData::proof(const QString &id) const
{
    return record(m_proofs, id);
}

std::optional<QJsonObject> ServiceData::workflow(const QString &id) const
{
    return record(m_workflows, id);
}

std::optional<QJsonObject> ServiceData::user(const QString &id) const
{
    return record(m_users, id);
}

std::optional<QJsonArray> ServiceData::comments(const QString &proofId) const
{
    // An unknown proof gives nullopt, while a known proof without comments gives an empty array.
    // Comments come back in the order they were added.
    if (!m_proofs.contains(proofId))
        return std::nullopt;
    QJsonArray comments;
    for (const QJsonObject &comment : m_comments)
        if (comment.value(u"proofId").toString() == proofId)
            comments.append(comment);
    return comments;
}

QJsonObject *ServiceData::findComment(const QString &id)
{
    const auto found = m_commentIndex.constFind(id);
    // The pointer addresses the element inside m_comments and is valid only until the list is next
    // appended to.
    return found == m_commentIndex.constEnd() ? nullptr : &m_comments[*found];
}

std::optional<QString> ServiceData::mark(const QString &commentId, const QString &state)
{
    QJsonObject *comment = findComment(commentId);
    if (!comment)
        return std::nullopt;
    comment->insert(QStringLiteral("state"), state);
    return state;
}

std::optional<QString> ServiceData::unmark(const QString &commentId, const QString &state)
{
    QJsonObject *comment = findComment(commentId);
    if (!comment)
        return std::nullopt;
    // Clearing a state that is not the comment's leaves the comment as it is.
    if (comment->value(u"state").toString() == state)
        comment->insert(QStringLiteral("state"), QStringLiteral("unmarked"));
    return comment->value(u"state").toString();
}

std::optional<QJsonObject> ServiceData::addReply(const NewReply &reply)
{
    const auto parent = m_commentIndex.constFind(reply.parentCommentId);
    const auto author = m_users.constFind(reply.authorId);
    const auto proof = m_proofs.find(reply.proofId);
    // The parent must be a known comment on the same proof, and the author must be a known user.
    // Any failure returns nullopt without changing anything.
    if (parent == m_commentIndex.constEnd() || author == m_users.constEnd() || proof == m_proofs.end()
        || m_comments.at(*parent).value(u"proofId").toString() != reply.proofId)
        return std::nullopt;

    // Numbers continue from the highest on this proof, not from the count. With existing numbers 3
    // and 7 the reply gets 8, and a proof without numbered comments starts at 1.
    qint64 lastNumber = 0;
    for (const QJsonObject &comment : m_comments)
        if (comment.value(u"proofId").toString() == reply.proofId)
            lastNumber = qMax(lastNumber, comment.value(u"commentNumber").toInteger());

    // The text is HTML-escaped before line breaks become <br>. For example, "a<b" and "c" on two
    // lines give <p>a&lt;b<br>c</p>.
    const QString html = QStringLiteral("<p>%1</p>").arg(reply.text.toHtmlEscaped().replace(u'\n', QStringLiteral("<br>")));
    // The reply copies the author's email from the user record and starts unmarked, with no pins
    // or attachments.
    const QJsonObject created{
        {QStringLiteral("id"), newIdentifier(u"c-")},
        {QStringLiteral("proofId"), reply.proofId},
        {QStringLiteral("pins"), QJsonArray()},
        {QStringLiteral("user"), QJsonObject{{QStringLiteral("id"), reply.authorId},
                                             {QStringLiteral("email"), author->value(u"email")}}},
        {QStringLiteral("comment$"), reply.text},
        {QStringLiteral("envelope"), QStringLiteral("reply")},
        {QStringLiteral("attachments"), QJsonArray()},
        {QStringLiteral("agreeCount"), 0},
        {QStringLiteral("pageNumber"), reply.pageNumber},
        {QStringLiteral("createdDate"), serviceDateNow()},
        {QStringLiteral("metadata"), QJsonObject()},
        {QStringLiteral("sourceMetadata"), QJsonObject()},
        {QStringLiteral("state"), QStringLiteral("unmarked")},
        {QStringLiteral("isPrivate"), reply.isPrivate},
        {QStringLiteral("raw"), reply.text},
        {QStringLiteral("tokens"), QJsonObject()},
        {QStringLiteral("text"), reply.text},
        {QStringLiteral("htmlText"), html},
        {QStringLiteral("parentCommentId"), reply.parentCommentId},
        {QStringLiteral("commentNumber"), lastNumber + 1},
    };
    // The index entry is made before the append, so the stored position equals the new element's
    // place.
    m_commentIndex.insert(created.value(u"id").toString(), m_comments.size());
    m_comments.append(created);
    // A proof without commentCount reads as 0 and gets 1.
    proof->insert(QStringLiteral("commentCount"), proof->value(u"commentCount").toInteger() + 1);
    return created;
}

bool ServiceData::attach(const QString &commentId, const QJsonArray &files)
{
    QJsonObject *comment = findComment(commentId);
    if (!comment)
        return false;
    // A comment without attachments starts from an empty array, and the files are appended after
    // any existing ones.
    QJsonArray attachments = comment->value(u"attachments").toArray();
    for (const QJsonValue &file : files)
        attachments.append(file);
    comment->insert(QStringLiteral("attachments"), attachments);
    return true;
}
