#include "Halvane/Models/SessionStore.h"

#include "Halvane/Extensions/JSON.h"
#include "Platform/Deployment.h"
#include "Platform/IniSettingsStore.h"
#include "Platform/MemoryKeychain.h"
#include "Platform/SettingsStore.h"

#include "../Support/StdoutCapture.h"
#include "SessionStoreTestSupport.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using Halvane::Session;
using Halvane::SessionStore;

namespace {

const QString key = QStringLiteral("com.quorvella.fcp.session");

QByteArray encoded(const Session &session)
{
    return *Halvane::JSON::encoder().encode(session);
}

QByteArray without(const QString &field)
{
    QJsonObject object = QJsonDocument::fromJson(encoded(sampleSession())).object();
    object.remove(field);
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// The settings the programs share, in memory.
class SharedSettings final : public Platform::SettingsStore
{
public:
    QMap<QString, QVariant> values;
    bool valuesCannotBeSet = false; // as a file that cannot be written: it keeps what it held

    QVariant value(const QString &key) const override { return values.value(key); }
    bool setValue(const QString &key, const QVariant &value) override
    {
        if (valuesCannotBeSet)
            return false;
        values.insert(key, value);
        return true;
    }
    bool remove(const QString &key) override
    {
        values.remove(key);
        return true;
    }
};

QStringList ops(std::initializer_list<const char *> names)
{
    QStringList list;
    for (const char *name : names) {
        const QString op = QString::fromLatin1(name);
        list.append(op == u"delete if unchanged" ? QStringLiteral("delete ") + key + QStringLiteral(" if unchanged")
                                                 : op + u' ' + key);
    }
    return list;
}

} // namespace

using OptionalBytes = std::optional<QByteArray>;
using OptionalSession = std::optional<Session>;
Q_DECLARE_METATYPE(OptionalBytes)
Q_DECLARE_METATYPE(OptionalSession)

class SessionStoreTest : public QObject
{
    Q_OBJECT

    std::shared_ptr<Platform::MemoryKeychain> m_keychain;
    std::unique_ptr<FakeSessionClient> m_client;

    std::unique_ptr<SessionStore> makeStore(const OptionalBytes &stored)
    {
        if (stored)
            m_keychain->items.insert(key, *stored);
        return std::make_unique<SessionStore>(*m_client, m_keychain);
    }

private slots:
    void initTestCase() { QCOMPARE(Platform::Deployment::keychainKey(), key); }

    void init()
    {
        m_keychain = std::make_shared<Platform::MemoryKeychain>();
        m_client = std::make_unique<FakeSessionClient>();
    }

    // What construction does with what the keychain holds, and what the client's readiness adds.
    void startUp_data()
    {
        QTest::addColumn<OptionalBytes>("stored");
        QTest::addColumn<OptionalSession>("session");
        QTest::addColumn<QStringList>("keychainOps"); // during construction, then on readiness
        QTest::addColumn<QStringList>("readyOps");
        QTest::addColumn<QStringList>("clientCalls");
        QTest::addColumn<QStringList>("readyCalls");

        const QStringList logout{"logout"}, setSession{"setSession"};
        // Readiness only repeats the hand-over: the item may be the other program's by then.
        QTest::newRow("nothing stored") << OptionalBytes() << OptionalSession()
                                        << ops({"read"}) << QStringList() << logout << logout;
        QTest::newRow("a valid session") << OptionalBytes(encoded(sampleSession())) << OptionalSession(sampleSession())
                                         << ops({"read", "write"}) << QStringList() << setSession << setSession;
        QTest::newRow("extra keys, written back without them")
            << OptionalBytes(encoded(sampleSession()).chopped(1) + ",\"extra\":1}") << OptionalSession(sampleSession())
            << ops({"read", "write"}) << QStringList() << setSession << setSession;
        QTest::newRow("not JSON") << OptionalBytes("\x01\x02 not json") << OptionalSession()
                                  << ops({"read", "delete if unchanged"}) << QStringList() << logout << logout;
        QTest::newRow("empty item") << OptionalBytes(QByteArray()) << OptionalSession()
                                    << ops({"read", "delete if unchanged"}) << QStringList() << logout << logout;
        QTest::newRow("without privateKeyPEM") << OptionalBytes(without("privateKeyPEM")) << OptionalSession()
                                               << ops({"read", "delete if unchanged"}) << QStringList() << logout << logout;
        QTest::newRow("without privateKeyPEM$") << OptionalBytes(without("privateKeyPEM$")) << OptionalSession()
                                                << ops({"read", "delete if unchanged"}) << QStringList() << logout << logout;
        QTest::newRow("without user") << OptionalBytes(without("user")) << OptionalSession()
                                      << ops({"read", "delete if unchanged"}) << QStringList() << logout << logout;
        QTest::newRow("wrapped in a session message")
            << OptionalBytes("{\"session\":" + encoded(sampleSession()) + "}") << OptionalSession()
            << ops({"read", "delete if unchanged"}) << QStringList() << logout << logout;
    }

    void startUp()
    {
        QFETCH(OptionalBytes, stored);
        QFETCH(OptionalSession, session);
        QFETCH(QStringList, keychainOps);
        QFETCH(QStringList, readyOps);
        QFETCH(QStringList, clientCalls);
        QFETCH(QStringList, readyCalls);

        StdoutCapture capture;
        const auto store = makeStore(stored);
        const OptionalSession constructed = store->session();
        const QStringList opsAtConstruction = m_keychain->operations;
        const QStringList callsAtConstruction = m_client->calls;
        m_client->report(false); // still loading: nothing
        const QStringList opsAfterFalse = m_keychain->operations;
        m_client->report(true);
        const QStringList printed = capture.lines();

        QCOMPARE(constructed, session);
        QCOMPARE(opsAtConstruction, keychainOps);
        QCOMPARE(callsAtConstruction, clientCalls);
        QCOMPARE(opsAfterFalse, keychainOps);
        QCOMPARE(m_keychain->operations, keychainOps + readyOps);
        QCOMPARE(m_client->calls, clientCalls + readyCalls);
        QCOMPARE(store->session(), session);
        if (session) {
            QCOMPARE(m_keychain->items.value(key), encoded(*session)); // the bytes of its JSON, as is
            QCOMPARE(m_client->sessions, (QList<Session>{*session, *session}));
        } else {
            QVERIFY(!m_keychain->items.contains(key));
        }
        QCOMPARE(printed, QStringList());
    }

    // Every write is stored and handed over, equal values and repeated sign-outs included.
    void writes()
    {
        const auto store = makeStore(std::nullopt);
        QSignalSpy changes(store.get(), &SessionStore::sessionChanged);
        m_keychain->operations.clear();
        m_client->calls.clear();

        const Session first = sampleSession(), second = sampleSession(QStringLiteral("user-2"));
        store->setSession(first);
        store->setSession(first);
        store->setSession(second);
        store->setSession(std::nullopt);
        store->setSession(std::nullopt);

        QCOMPARE(m_keychain->operations, ops({"write", "write", "write", "delete", "delete"}));
        QCOMPARE(m_client->calls, (QStringList{"setSession", "setSession", "setSession", "logout", "logout"}));
        QCOMPARE(m_client->sessions, (QList<Session>{first, first, second}));
        QCOMPARE(changes.size(), 5);
        QVERIFY(!store->session());

        // Readiness repeats the hand-over of the current state, and leaves the item alone.
        store->setSession(second);
        const QStringList opsBefore = m_keychain->operations;
        m_client->report(true);
        QCOMPARE(m_client->calls.last(), QStringLiteral("setSession"));
        QCOMPARE(m_client->sessions.last(), second);
        QCOMPARE(m_keychain->operations, opsBefore);
        QCOMPARE(m_keychain->items.value(key), encoded(second));
    }

    // The item is read once, at construction: another program's sign-in is seen at the next start.
    void readsTheItemOnlyAtConstruction()
    {
        const auto exportStore = makeStore(std::nullopt);
        m_client->report(true);
        FakeSessionClient extensionClient;
        SessionStore extensionStore(extensionClient, m_keychain);
        extensionStore.setSession(sampleSession());
        QVERIFY(!exportStore->session());
        QCOMPARE(makeStore(std::nullopt)->session(), OptionalSession(sampleSession()));
    }

    // The export program's store starts, then the panel signs in or out, then the export program's
    // client becomes ready: the panel's change stays, and the export client only hears of the
    // export store's own state.
    void otherProgramsChangeSurvivesReadiness_data()
    {
        QTest::addColumn<OptionalBytes>("stored");
        QTest::addColumn<OptionalSession>("panelWrites");
        QTest::addColumn<QStringList>("exportClientCalls");

        const Session panel = sampleSession(QStringLiteral("user-panel"));
        QTest::newRow("signed out, the panel signs in")
            << OptionalBytes() << OptionalSession(panel) << QStringList{"logout", "logout"};
        QTest::newRow("unusable item deleted, the panel signs in")
            << OptionalBytes("not json") << OptionalSession(panel) << QStringList{"logout", "logout"};
        QTest::newRow("signed in, the panel signs in as another user")
            << OptionalBytes(encoded(sampleSession())) << OptionalSession(panel)
            << QStringList{"setSession", "setSession"};
        QTest::newRow("signed in, the panel signs out")
            << OptionalBytes(encoded(sampleSession())) << OptionalSession() << QStringList{"setSession", "setSession"};
    }

    void otherProgramsChangeSurvivesReadiness()
    {
        QFETCH(OptionalBytes, stored);
        QFETCH(OptionalSession, panelWrites);
        QFETCH(QStringList, exportClientCalls);

        const auto exportStore = makeStore(stored);
        FakeSessionClient panelClient(true);
        SessionStore panelStore(panelClient, m_keychain);
        panelStore.setSession(panelWrites);
        m_client->report(true);

        QCOMPARE(m_client->calls, exportClientCalls);
        if (panelWrites)
            QCOMPARE(m_keychain->items.value(key), encoded(*panelWrites));
        else
            QVERIFY(!m_keychain->items.contains(key));
    }

    void setThenNoneAtOnceEndsWithNoItem()
    {
        const auto store = makeStore(encoded(sampleSession()));
        store->setSession(sampleSession(QStringLiteral("user-2")));
        store->setSession(std::nullopt);
        QVERIFY(!m_keychain->items.contains(key));
        QCOMPARE(m_client->calls.last(), QStringLiteral("logout"));
    }

    // Observers hear of a change once the item is written and the client holds the session.
    void announcesAfterSaving()
    {
        const auto store = makeStore(std::nullopt);
        bool savedFirst = false;
        connect(store.get(), &SessionStore::sessionChanged, this, [&] {
            savedFirst = m_keychain->items.contains(key) && m_client->calls.last() == QLatin1String("setSession");
        });
        store->setSession(sampleSession());
        QVERIFY(savedFirst);
    }

    // A client that is ready already: the stored session survives construction.
    void readyClientKeepsTheStoredSession()
    {
        m_client = std::make_unique<FakeSessionClient>(true);
        const auto store = makeStore(encoded(sampleSession()));
        QCOMPARE(store->session(), OptionalSession(sampleSession()));
        QCOMPARE(m_keychain->operations, ops({"read", "write"}));
        QCOMPARE(m_client->calls, QStringList{"setSession"});
        QCOMPARE(m_keychain->items.value(key), encoded(sampleSession()));
    }

    // A keychain that cannot be read is not an empty one: signed out, but the item stays until
    // the user signs in or out.
    void unreadableKeychainKeepsTheItem()
    {
        m_keychain->readsFail = true;
        const QByteArray stored = encoded(sampleSession());
        const auto store = makeStore(stored);
        m_client->report(true);
        QVERIFY(!store->session());
        QVERIFY(store->isSessionUnknown()); // not the same as nobody signed in
        QCOMPARE(m_keychain->operations, ops({"read"}));
        QCOMPARE(m_client->calls, (QStringList{"logout", "logout"}));
        QCOMPARE(m_keychain->items.value(key), stored);

        store->setSession(std::nullopt); // the user signs out: now the item goes
        QVERIFY(!store->isSessionUnknown());
        QVERIFY(!m_keychain->items.contains(key));
        m_keychain->readsFail = false;
        QVERIFY(!makeStore(std::nullopt)->isSessionUnknown());
    }

    // Later saves use a new client; readiness still comes from the first one.
    void replacedClient()
    {
        const auto store = makeStore(std::nullopt);
        FakeSessionClient other;
        store->setSdk(other);
        QCOMPARE(&store->sdk(), &other);
        store->setSession(sampleSession());
        QCOMPARE(other.calls, QStringList{"setSession"});
        other.report(true);
        QCOMPARE(other.calls.size(), 1);
        m_client->report(true);
        QCOMPARE(other.calls.size(), 2);
    }

    // A keychain that keeps the read waiting (locked until the user types its password): the store
    // starts signed out, and its answer counts as the read's unless `session` was written meanwhile.
    void lateAnswer_data()
    {
        QTest::addColumn<OptionalBytes>("stored");
        QTest::addColumn<bool>("writeMeanwhile");
        QTest::addColumn<OptionalSession>("meanwhile");
        QTest::addColumn<OptionalSession>("session");
        QTest::addColumn<QStringList>("keychainOps"); // after the read
        QTest::addColumn<QStringList>("clientCalls"); // after the construction's logout
        QTest::addColumn<int>("changes");             // announced after construction

        const Session other = sampleSession(QStringLiteral("user-2"));
        QTest::newRow("a session: signed in, written back")
            << OptionalBytes(encoded(sampleSession())) << false << OptionalSession() << OptionalSession(sampleSession())
            << ops({"write"}) << QStringList{"setSession"} << 1;
        QTest::newRow("nothing stored: stays signed out, quietly")
            << OptionalBytes() << false << OptionalSession() << OptionalSession() << QStringList() << QStringList() << 0;
        QTest::newRow("an unusable item: deleted")
            << OptionalBytes("not json") << false << OptionalSession() << OptionalSession() << ops({"delete if unchanged"})
            << QStringList{"logout"} << 1;
        QTest::newRow("signed in meanwhile: the sign-in stays")
            << OptionalBytes(encoded(sampleSession())) << true << OptionalSession(other) << OptionalSession(other)
            << ops({"write"}) << QStringList{"setSession"} << 1;
        QTest::newRow("signed out meanwhile: stays signed out")
            << OptionalBytes(encoded(sampleSession())) << true << OptionalSession() << OptionalSession()
            << ops({"delete"}) << QStringList{"logout"} << 1;
    }

    void lateAnswer()
    {
        QFETCH(OptionalBytes, stored);
        QFETCH(bool, writeMeanwhile);
        QFETCH(OptionalSession, meanwhile);
        QFETCH(OptionalSession, session);
        QFETCH(QStringList, keychainOps);
        QFETCH(QStringList, clientCalls);
        QFETCH(int, changes);

        m_keychain->holdReads = true;
        const auto store = makeStore(stored);
        QVERIFY(!store->session());
        QVERIFY(store->isReading());
        QCOMPARE(m_client->calls, QStringList{"logout"});
        QSignalSpy announced(store.get(), &SessionStore::sessionChanged);
        QSignalSpy ended(store.get(), &SessionStore::readingEnded);
        if (writeMeanwhile) {
            store->setSession(meanwhile);
            QVERIFY(!store->isReading());
            QCOMPARE(ended.size(), 1);
        }
        m_keychain->answerHeldReads();

        QVERIFY(!store->isReading());
        QCOMPARE(ended.size(), 1);
        QCOMPARE(store->session(), session);
        QCOMPARE(m_keychain->operations, ops({"read"}) + keychainOps);
        QCOMPARE(m_client->calls, QStringList{"logout"} + clientCalls);
        QCOMPARE(announced.size(), changes);
        if (session)
            QCOMPARE(m_keychain->items.value(key), encoded(*session));

        // Readiness hands over what the store holds now.
        m_client->report(true);
        QCOMPARE(m_client->calls.last(), session ? QStringLiteral("setSession") : QStringLiteral("logout"));
    }

    // The answer to a store that is gone reaches nothing.
    void lateAnswerAfterTheStoreIsGone()
    {
        m_keychain->holdReads = true;
        makeStore(encoded(sampleSession())).reset();
        const QStringList calls = m_client->calls;
        m_keychain->answerHeldReads();
        QCOMPARE(m_client->calls, calls);
        QCOMPARE(m_keychain->operations, ops({"read"}));
    }

    // The sign-ins and sign-outs of one run of the panel, recorded in the shared settings, then a
    // keychain that made all of the run's changes or none of them (stopped until the run ended), and
    // the next start of either program.
    void recordedSignInsAndOuts_data()
    {
        QTest::addColumn<QStringList>("steps"); // "out", or "in <user id>"
        QTest::addColumn<bool>("changesMade");
        QTest::addColumn<OptionalSession>("nextStart");
        QTest::addColumn<QStringList>("nextStartOps");

        const Session second = sampleSession(QStringLiteral("user-2"));
        QTest::newRow("nothing recorded: the item decides")
            << QStringList() << false << OptionalSession(sampleSession()) << ops({"read", "write"});
        QTest::newRow("signed out, the delete made") << QStringList{"out"} << true << OptionalSession() << ops({"read"});
        QTest::newRow("signed out, the delete not made: the item goes now")
            << QStringList{"out"} << false << OptionalSession() << ops({"read", "delete if unchanged"});
        QTest::newRow("signed out and in as another user, all made")
            << QStringList{"out", "in user-2"} << true << OptionalSession(second) << ops({"read", "write"});
        QTest::newRow("signed out and in as another user, nothing made: signed out")
            << QStringList{"out", "in user-2"} << false << OptionalSession() << ops({"read", "delete if unchanged"});
        QTest::newRow("signed out and in to the very same session, nothing made")
            << QStringList{"out", "in user-1"} << false << OptionalSession(sampleSession()) << ops({"read", "write"});
        QTest::newRow("signed in, out, in and out again, nothing made")
            << QStringList{"out", "in user-2", "out"} << false << OptionalSession() << ops({"read", "delete if unchanged"});
    }

    void recordedSignInsAndOuts()
    {
        QFETCH(QStringList, steps);
        QFETCH(bool, changesMade);
        QFETCH(OptionalSession, nextStart);
        QFETCH(QStringList, nextStartOps);

        SharedSettings shared;
        m_keychain->items.insert(key, encoded(sampleSession()));
        {
            SessionStore panel(*m_client, m_keychain, SessionStore::defaultReadWait, &shared);
            QCOMPARE(panel.session(), OptionalSession(sampleSession()));
            const auto itemsBefore = m_keychain->items;
            for (const QString &step : steps)
                panel.setSession(step == u"out" ? OptionalSession() : OptionalSession(sampleSession(step.mid(3))));
            if (!changesMade)
                m_keychain->items = itemsBefore;
            // What is recorded names the session, or its absence, and holds nothing of it.
            const QString recorded = shared.value(SessionStore::recordKey).toString();
            QVERIFY(!recorded.contains(QStringLiteral("SECRET")) && !recorded.contains(QStringLiteral("user-")));
        }

        m_keychain->operations.clear();
        FakeSessionClient exportClient;
        SessionStore next(exportClient, m_keychain, SessionStore::defaultReadWait, &shared);
        QCOMPARE(next.session(), nextStart);
        QCOMPARE(m_keychain->operations, nextStartOps);
        QCOMPARE(exportClient.calls, QStringList{nextStart ? QStringLiteral("setSession") : QStringLiteral("logout")});
        if (nextStart)
            QCOMPARE(m_keychain->items.value(key), encoded(*nextStart));
        else
            QVERIFY(!m_keychain->items.contains(key));
    }

    // A keychain that answers late still finds the sign-out recorded: the item it holds is left over.
    void lateAnswerFindsTheSignOutRecorded()
    {
        SharedSettings shared;
        shared.values.insert(SessionStore::recordKey, QString());
        m_keychain->items.insert(key, encoded(sampleSession()));
        m_keychain->holdReads = true;
        SessionStore store(*m_client, m_keychain, SessionStore::defaultReadWait, &shared);
        QSignalSpy ended(&store, &SessionStore::readingEnded);
        m_keychain->answerHeldReads();
        QCOMPARE(ended.size(), 1);
        QVERIFY(!store.session());
        QCOMPARE(m_keychain->operations, ops({"read", "delete if unchanged"}));
        QVERIFY(!m_keychain->items.contains(key));
    }

    // The panel signs in as another user while its write waits for the keychain, and the export
    // program starts meanwhile: it reads the old item, finds it is not the recorded session, and its
    // delete comes after the panel's write. The new sign-in stays for the next start.
    void aSignInWrittenAfterTheReadStays()
    {
        QTemporaryDir folder;
        const QString file = folder.filePath(QStringLiteral("group.ini"));
        Platform::IniSettingsStore panelSettings(file, Platform::IniSettingsStore::ForeignWrites::ignored);
        Platform::IniSettingsStore exportSettings(file, Platform::IniSettingsStore::ForeignWrites::ignored);
        const Session second = sampleSession(QStringLiteral("user-2"));

        FakeSessionClient panelClient(true);
        SessionStore panel(panelClient, m_keychain, SessionStore::defaultReadWait, &panelSettings);
        panel.setSession(sampleSession());
        m_keychain->holdChanges = true;
        panel.setSession(second);
        QCOMPARE(m_keychain->items.value(key), encoded(sampleSession())); // the write waits

        SessionStore exportStore(*m_client, m_keychain, SessionStore::defaultReadWait, &exportSettings);
        QVERIFY(!exportStore.session()); // the item read is not the session recorded
        m_keychain->makeHeldChanges();
        QCOMPARE(m_keychain->items.value(key), encoded(second));

        m_keychain->holdChanges = false;
        FakeSessionClient nextClient;
        SessionStore next(nextClient, m_keychain, SessionStore::defaultReadWait, &exportSettings);
        QCOMPARE(next.session(), OptionalSession(second));

        // A leftover that nobody replaced is still deleted.
        panel.setSession(std::nullopt);
        m_keychain->items.insert(key, encoded(sampleSession()));
        SessionStore afterSignOut(nextClient, m_keychain, SessionStore::defaultReadWait, &exportSettings);
        QVERIFY(!afterSignOut.session());
        QVERIFY(!m_keychain->items.contains(key));
    }

    // A sign-in whose record cannot be written: the record of the session before it must not
    // make the new one count as left over.
    void aRecordThatCannotBeWrittenIsNoRecord()
    {
        SharedSettings shared;
        const Session second = sampleSession(QStringLiteral("user-2"));
        {
            FakeSessionClient panelClient(true);
            SessionStore panel(panelClient, m_keychain, SessionStore::defaultReadWait, &shared);
            panel.setSession(sampleSession());
            shared.valuesCannotBeSet = true;
            panel.setSession(second);
        }
        QVERIFY(!shared.values.contains(SessionStore::recordKey));

        SessionStore next(*m_client, m_keychain, SessionStore::defaultReadWait, &shared);
        QCOMPARE(next.session(), OptionalSession(second));
        QCOMPARE(m_keychain->items.value(key), encoded(second));
    }

    void releaseWritesNothing()
    {
        auto store = makeStore(encoded(sampleSession()));
        const QStringList before = m_keychain->operations;
        const QStringList callsBefore = m_client->calls;
        store.reset();
        m_client->report(true);
        QCOMPARE(m_keychain->operations, before);
        QCOMPARE(m_client->calls, callsBefore);
    }
};

QTEST_GUILESS_MAIN(SessionStoreTest)
#include "tst_sessionstore.moc"
