#pragma once

#include "Halvane/Models/SessionStore.h"

#include <QObject>
#include <QStringList>

// A client that only records what the store hands it, and reports readiness when told.
class FakeSessionClient : public QObject, public Halvane::SessionClient
{
    Q_OBJECT

public:
    explicit FakeSessionClient(bool ready = false) : m_ready(ready) {}

    bool initialized() const override { return m_ready; }
    void onInitializedChanged(QObject *context, std::function<void(bool)> receiver) override
    {
        connect(this, &FakeSessionClient::initializedChanged, context, std::move(receiver));
    }
    std::optional<Halvane::Session> setSession(const Halvane::Session &session) override
    {
        calls.append(QStringLiteral("setSession"));
        sessions.append(session);
        return session;
    }
    void logout() override { calls.append(QStringLiteral("logout")); }

    // Delivers a readiness value, as the client does on every change.
    void report(bool ready)
    {
        m_ready = ready;
        emit initializedChanged(ready);
    }

    QStringList calls;
    QList<Halvane::Session> sessions;

signals:
    void initializedChanged(bool initialized);

private:
    bool m_ready;
};

// A session whose credentials are easy to spot in any output.
inline Halvane::Session sampleSession(const QString &userId = QStringLiteral("user-1"))
{
    Halvane::Session session;
    session.userId = userId;
    session.token = QStringLiteral("TOKEN-SECRET-1");
    session.sharedKey = QStringLiteral("SHARED-KEY-SECRET");
    session.privateKeyPEMDollar = QStringLiteral("-----BEGIN PRIVATE KEY-----\nDOLLAR-SECRET\n-----END PRIVATE KEY-----");
    session.publicKeyPEM = QStringLiteral("public-key");
    session.serverPublicKeyPEM = QStringLiteral("server-public-key");
    session.redirectUrl = std::nullopt;
    session.user.id = userId;
    session.user.name = QStringLiteral("Ada Editor");
    session.user.teamId = QStringLiteral("team-9");
    session.user.email = QStringLiteral("ada@example.com");
    session.user.lastLoginDate = QStringLiteral("2024-03-05T14:07:09.042Z");
    session.user.lastUploadDate = QStringLiteral("2024-03-04T10:00:00.000Z");
    session.user.features.defaultCommentVisibility = QStringLiteral("team");
    session.privateKeyPEM = QStringLiteral("-----BEGIN PRIVATE KEY-----\nPLAIN-SECRET\n-----END PRIVATE KEY-----");
    return session;
}

// True when no line holds any of the session's credentials.
inline bool holdsNoCredentials(const QStringList &lines)
{
    for (const QString &line : lines)
        for (const char *secret : {"TOKEN-SECRET", "SHARED-KEY-SECRET", "DOLLAR-SECRET", "PLAIN-SECRET"})
            if (line.contains(QLatin1String(secret)))
                return false;
    return true;
}
