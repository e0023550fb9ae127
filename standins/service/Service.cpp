/*
 * Loads the JSON fixtures from the application's resources into records, a file store and per-file
 * rules, and issues a random bearer token to each session user. reset builds every part in locals
 * and assigns them to the members only after all fixtures have loaded. It then clears faults,
 * cached thumbnails, update settings, error reports and bulk comments and emits wasReset. Tokens
 * are kept across resets and looked up by a linear scan.
 */
#include "Service.h"

#include "Thumbnail.h"

#include <QFile>
#include <QJsonDocument>
#include <QRandomGenerator>

namespace {

std::optional<QJsonDocument> readFixture(const QString &name, QString *error)
{
    // Fixtures are Qt resources named after the fixture; for example, proofs is read from
    // :/fixtures/proofs.json.
    QFile file(QStringLiteral(":/fixtures/%1.json").arg(name));
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("fixture %1 is missing").arg(name);
        return std::nullopt;
    }
    QJsonParseError parseError;
    QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &parseError);
    if (document.isNull()) {
        *error = QStringLiteral("fixture %1: %2").arg(name, parseError.errorString());
        return std::nullopt;
    }
    return document;
}

// Deterministic filler for fixture files that give a size instead of a text.
QByteArray fillerBytes(const QString &id, qint64 size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    // A xorshift state of zero would stay zero and give all-zero bytes, so the low bit is forced
    // on. Each byte is the top eight bits of the next state.
    quint32 state = qHash(id) | 1u;
    for (char &byte : bytes) {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        byte = char(state >> 24);
    }
    return bytes;
}

QByteArray newToken()
{
    quint32 words[8];
    // Eight random 32-bit words give 32 bytes, which hex-encode to a 64-character token.
    QRandomGenerator::system()->fillRange(words);
    return QByteArray(reinterpret_cast<const char *>(words), sizeof words).toHex();
}

} // namespace

Service::Service(QObject *parent) : QObject(parent) {}

bool Service::reset(QString *error)
{
    QHash<QString, QJsonDocument> fixtures;
    // All seven fixtures are read before anything is built. The first missing or unparsable one
    // ends the reset with its error.
    for (const char *name : {"proofs", "workflows", "comments", "users", "folders", "sessions", "files"}) {
        std::optional<QJsonDocument> document = readFixture(QLatin1StringView(name), error);
        if (!document)
            return false;
        fixtures.insert(QLatin1StringView(name), *document);
    }
    const auto array = [&](const char *name) { return fixtures.value(QLatin1StringView(name)).array(); };

    std::optional<ServiceData> data = ServiceData::fromFixtures(
        {array("proofs"), array("workflows"), array("comments"), array("users"), fixtures.value(QStringLiteral("folders")).object()},
        error);
    if (!data)
        return false;

    FileStore store;
    QHash<QString, FileRule> fileRules;
    for (const QJsonValue &value : array("files")) {
        const QJsonObject file = value.toObject();
        const QString id = file.value(u"id").toString();
        const FileRule rule{file.value(u"thumbnail").toBool(true), file.value(u"thumbnailDelayMs").toInt(),
                            file.value(u"contentPaceMs").toInt()};
        // Only files that differ from the default rule are kept; fileRule returns the default for
        // the rest.
        if (!rule.thumbnail || rule.thumbnailDelayMs > 0 || rule.contentPaceMs > 0)
            fileRules.insert(id, rule);
        // A "text" field becomes the file's UTF-8 bytes. Otherwise "size" bytes of filler are
        // derived from the id.
        const QByteArray bytes = file.contains(u"text") ? file.value(u"text").toString().toUtf8()
                                                        : fillerBytes(id, file.value(u"size").toInteger());
        if (id.isEmpty() || store.add(file.value(u"name").toString(), bytes, id).isEmpty()) {
            *error = QStringLiteral("fixture files: %1 cannot be stored").arg(id);
            return false;
        }
    }

    // Nothing is assigned until every fixture has been accepted, so a failed reset leaves the
    // previous state in place.
    m_data = std::move(*data);
    m_files = std::move(store);
    m_fileRules = std::move(fileRules);
    m_sessions = array("sessions");
    for (const QJsonValue &session : std::as_const(m_sessions)) {
        const QString userId = session.toObject().value(u"userId").toString();
        // Existing tokens are kept so that clients stay signed in across resets; only users
        // without one receive a new token.
        if (!m_tokens.contains(userId))
            m_tokens.insert(userId, newToken());
    }
    m_faults.clear();
    m_thumbnails.clear();
    m_update = {};
    m_errorReports = {};
    m_manyComments.clear();
    emit wasReset();
    return true;
}

QString Service::userForToken(QByteArrayView token) const
{
    if (token.isEmpty())
        return {};
    // Scans every user's token, and the first match gives that user's id.
    for (auto it = m_tokens.constBegin(); it != m_tokens.constEnd(); ++it)
        if (it.value() == token)
            return it.key();
    return {};
}

QJsonArray Service::sessions() const
{
    QJsonArray withTokens;
    for (const QJsonValue &value : m_sessions) {
        QJsonObject session = value.toObject();
        // The stored sessions have no token field, so each copy gets the token issued for its
        // user.
        session.insert(QStringLiteral("token"),
                       QString::fromLatin1(m_tokens.value(session.value(u"userId").toString())));
        withTokens.append(session);
    }
    return withTokens;
}

QByteArray Service::thumbnail(const QString &fileId)
{
    auto found = m_thumbnails.find(fileId);
    // Generated on the first request and cached until reset clears the cache.
    if (found == m_thumbnails.end())
        found = m_thumbnails.insert(fileId, thumbnailPng(fileId));
    return *found;
}

void Service::recordErrorReport(const QByteArray &contentType, const QByteArray &body)
{
    // Both parts are decoded as UTF-8 and appended in arrival order.
    m_errorReports.append(QJsonObject{{QStringLiteral("contentType"), QString::fromUtf8(contentType)},
                                      {QStringLiteral("body"), QString::fromUtf8(body)}});
}
