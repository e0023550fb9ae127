#include "DecodeTable.h"

#include "Halvane/Models/Session.h"

using namespace Halvane;

namespace {

QJsonObject goodFeatures()
{
    return QJsonObject{{"supportChat", true},
                       {"createNewProofs", true},
                       {"proofReference", false},
                       {"publicProofs", false},
                       {"defaultProofIsPublic", false},
                       {"enableChecklists", true},
                       {"enableProofTemplates", false},
                       {"enableWebhooks", false},
                       {"suggestionsIncludeTeamMembers", true},
                       {"enableCommentVisibility", true},
                       {"defaultCommentVisibility", "team"}};
}

QJsonObject goodUser()
{
    return QJsonObject{{"id", "u1"},
                       {"name", "Ana"},
                       {"hasActivated", true},
                       {"accountType", 2},
                       {"teamType", 1},
                       {"lastLoginDate", "2024-03-05T14:07:09.042Z"},
                       {"lastUploadDate", "not a date at all"},
                       {"isAdmin", false},
                       {"features", goodFeatures()},
                       {"teamId", "t1"},
                       {"email", "ana@example.com"}};
}

QJsonObject goodSession()
{
    return QJsonObject{{"userId", "u1"},
                       {"token", "tok"},
                       {"sharedKey", "shared"},
                       {"privateKeyPEM$", "private-dollar"},
                       {"publicKeyPEM", "public"},
                       {"serverPublicKeyPEM", "server"},
                       {"redirectUrl", "https://example.invalid/after"},
                       {"user", goodUser()},
                       {"privateKeyPEM", "private"}};
}

Session decodedSession(const QJsonObject &object = goodSession())
{
    return *JSON::decoder().decodeValue<Session>(object).value;
}

} // namespace

class TestSession : public QObject
{
    Q_OBJECT

private slots:
    void decodeSession_data()
    {
        DecodeTable::addColumns();
        DecodeTable::addFieldRows({
            {"userId", true, 1},
            {"token", true, QJsonArray{}},
            {"sharedKey", true, false},
            {"privateKeyPEM$", true, 1},
            {"publicKeyPEM", true, 1},
            {"serverPublicKeyPEM", true, 1},
            {"redirectUrl", false, 1},
            {"user", true, "u1"},
            {"privateKeyPEM", true, QJsonObject{}},
            {"user.id", true, 1},
            {"user.name", true, 1},
            {"user.hasActivated", true, 1},
            {"user.accountType", true, "2"},
            {"user.teamType", true, true},
            {"user.lastLoginDate", true, 0},
            {"user.lastUploadDate", true, 0},
            {"user.isAdmin", true, 0},
            {"user.features", true, true},
            {"user.teamId", true, 1},
            {"user.email", true, 1},
            {"user.features.supportChat", true, 1},
            {"user.features.createNewProofs", true, 0},
            {"user.features.proofReference", true, "false"},
            {"user.features.publicProofs", true, 1},
            {"user.features.defaultProofIsPublic", true, 1},
            {"user.features.enableChecklists", true, 1},
            {"user.features.enableProofTemplates", true, 1},
            {"user.features.enableWebhooks", true, 1},
            {"user.features.suggestionsIncludeTeamMembers", true, 1},
            {"user.features.enableCommentVisibility", true, 1},
            {"user.features.defaultCommentVisibility", false, 1},
        });
        DecodeTable::addRow("accountType with a fraction", "user.accountType", 1.5, false, "user.accountType");
        DecodeTable::addRow("unknown user key", "user.avatarColour", "red", true);
    }

    void decodeSession() { DecodeTable::check<Session>(goodSession()); }

    void bothPrivateKeysAreKept()
    {
        const Session session = decodedSession();
        QCOMPARE(session.privateKeyPEMDollar, QStringLiteral("private-dollar"));
        QCOMPARE(session.privateKeyPEM, QStringLiteral("private"));
        const QJsonObject written = JSON::encoder().encodeValue(session)->toObject();
        QCOMPARE(written.value("privateKeyPEM$"), QJsonValue("private-dollar"));
        QCOMPARE(written.value("privateKeyPEM"), QJsonValue("private"));
    }

    void absentRedirectIsLeftOut()
    {
        QJsonObject object = goodSession();
        object["redirectUrl"] = QJsonValue::Null;
        const Session session = decodedSession(object);
        QVERIFY(!session.redirectUrl);
        const QJsonObject written = JSON::encoder().encodeValue(session)->toObject();
        QVERIFY(!written.contains("redirectUrl"));
        QCOMPARE(written.size(), 8);
    }

    void roundTripDropsUnknownKeys()
    {
        QJsonObject object = goodSession();
        object["user"] = DecodeTable::modified(goodUser(), u"avatarColour", "red");
        const Session session = decodedSession(object);
        const auto text = toJSONString(session);
        QVERIFY(text && !text->contains("avatarColour"));
        QCOMPARE(fromJSONString<Session>(*text), session);
        QCOMPARE(fromJSONString<User>(*toJSONString(session.user)), session.user);
        QCOMPARE(fromJSONString<UserFeatures>(*toJSONString(session.user.features)), session.user.features);
    }

    void equalityLooksIntoNestedRecords()
    {
        Session a = decodedSession(), b = a;
        QCOMPARE(a, b);
        a.user.features.defaultCommentVisibility.reset();
        b.user.features.defaultCommentVisibility = QString();
        QVERIFY(a != b);
    }

    void sessionMessage()
    {
        const auto message = JSON::decoder().decodeValue<SessionMessage>(QJsonObject{{"session", goodSession()}});
        QVERIFY(message);
        QCOMPARE(message.value->session, decodedSession());
        const auto empty = JSON::decoder().decodeValue<SessionMessage>(QJsonObject{});
        QVERIFY(!empty);
        QCOMPARE(empty.error.path, QStringLiteral("session"));
    }
};

QTEST_GUILESS_MAIN(TestSession)
#include "tst_session.moc"
