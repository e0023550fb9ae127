// The scripting model on a private session bus: descriptors cross the bus whole, failures come back
// as script errors, and arguments that are not descriptors are refused.
#include "ExportApplication/DocumentController/DocumentController.h"
#include "ExportApplication/Scripting/DescriptorConversions.h"
#include "ExportApplication/Scripting/MakeCommand.h"
#include "ExportApplication/Scripting/ScriptingDictionary.h"
#include "ExportApplication/Scripting/ScriptingModel.h"
#include "ExportApplication/Scripting/ScriptingService.h"

#include "Platform/Deployment.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QTemporaryDir>
#include "DescriptorTesting.h"
#include "ServedScriptingModel.h"

#include <QTest>
#include <QThread>

using namespace Scripting;

namespace {

Descriptor makeParameters(const QString &name)
{
    return Bus::makeParameters(Dictionary::assetClass,
                               {{"name", name}, {"metadata", QVariantMap{{kFCPXShareMetadataKeyShareID, "share 7"}}}});
}

} // namespace

class TestScriptingService : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(m_folder.isValid());
        m_served = std::make_unique<ServedScriptingModel>(m_folder.path());
        QVERIFY(m_served->registered());
        m_client.emplace(QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("editor")));
    }

    void cleanupTestCase()
    {
        m_served.reset();
    }

    void treesSurviveTheirNodes_data()
    {
        QTest::addColumn<Descriptor>("descriptor");
        Descriptor nested = Descriptor::list();
        nested.insert(scriptingUserDefinedRecordDescriptor({{"k", "v"}, {"n", 5}}), 0);
        nested.insert(Descriptor::list(), 0);
        nested.insert(Descriptor::int64(-3), 0);
        QTest::newRow("text") << Descriptor::text("clip");
        QTest::newRow("null") << Descriptor();
        QTest::newRow("nested") << nested;
        QTest::newRow("specifier") << makeParameters("x");
    }

    void treesSurviveTheirNodes()
    {
        QFETCH(Descriptor, descriptor);
        QCOMPARE(Bus::unflatten(Bus::flatten(descriptor)), std::optional<Descriptor>(descriptor));
    }

    void nodesThatAreNoTree_data()
    {
        QTest::addColumn<Bus::Nodes>("nodes");
        QTest::newRow("empty") << Bus::Nodes();
        QTest::newRow("missing children") << Bus::Nodes{{1, DescType::list, {}, 0, 3}, {0, DescType::unicodeText, {}, 0, 0}};
        QTest::newRow("left over") << Bus::Nodes{{0, DescType::null, {}, 0, 0}, {0, DescType::null, {}, 0, 0}};
        QTest::newRow("unknown kind") << Bus::Nodes{{9, DescType::null, {}, 0, 0}};
        QTest::newRow("value with children") << Bus::Nodes{{0, DescType::null, {}, 0, 1}, {0, DescType::null, {}, 0, 0}};
        Bus::Nodes deep;
        for (int i = 0; i < 100; ++i)
            deep.append({1, DescType::list, {}, 0, 1});
        deep.append({0, DescType::null, {}, 0, 0});
        QTest::newRow("too deep") << deep;
    }

    void nodesThatAreNoTree()
    {
        QFETCH(Bus::Nodes, nodes);
        QVERIFY(!Bus::unflatten(nodes));
    }

    void makeAndReadOverTheBus()
    {
        const ScriptReply made = m_client->make(makeParameters("clip one"));
        QVERIFY2(!made.failed(), qPrintable(made.errorString));
        QVERIFY(specifierFromDescriptor(made.result));

        const ScriptReply location = m_client->get(propertyOf(made.result, "locationInfo"));
        QVERIFY(!location.failed());
        QCOMPARE(scriptingUserDefinedRecordWithDescriptor(location.result).value("basename"), QVariant("clip one"));
        const ScriptReply metadata = m_client->get(propertyOf(made.result, "metadata"));
        QCOMPARE(scriptingUserDefinedRecordWithDescriptor(metadata.result).value(kFCPXShareMetadataKeyShareID),
                 QVariant("share 7"));
        QVERIFY(!m_client->set(propertyOf(made.result, "libraryInfo"), Descriptor::text("Library")).failed());
        QCOMPARE(m_client->get(propertyOf(made.result, "libraryInfo")).result, Descriptor::text("Library"));
        QCOMPARE(m_client->make(makeParameters("clip one")).result, made.result);
    }

    void failuresAreScriptErrors()
    {
        const ScriptReply noClass = m_client->make(Descriptor::record());
        QCOMPARE(noClass.errorNumber, ScriptError::parameterMissing);
        QCOMPARE(noClass.errorString, QStringLiteral("No object class specified."));
        const ScriptReply readOnly = m_client->set(propertyOf(m_client->make(makeParameters("c")).result, "duration"),
                                                   Descriptor::text("1/1s"));
        QCOMPARE(readOnly.errorNumber, ScriptError::accessNotAllowed);
        QCOMPARE(m_client->get(Descriptor::text("c")).errorNumber, ScriptError::noSuchObject);
    }

    void argumentsThatAreNoDescriptorAreRefused()
    {
        QDBusMessage call = QDBusMessage::createMethodCall(Platform::Deployment::exportIdentifier(), Bus::objectPath(),
                                                           Bus::interfaceName(), QStringLiteral("Get"));
        call << QVariant::fromValue(Bus::Nodes{{1, DescType::list, {}, 0, 5}});
        const QDBusMessage answer = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("editor"))
                                        .call(call, QDBus::Block, 5000);
        QCOMPARE(answer.type(), QDBusMessage::ErrorMessage);
        QCOMPARE(answer.errorName(), QStringLiteral("org.freedesktop.DBus.Error.InvalidArgs"));
    }

    void aMissingProgramIsAnError()
    {
        m_served.reset();
        const ScriptReply reply = m_client->get(Descriptor::text("x"));
        QCOMPARE(reply.errorNumber, ScriptError::eventFailed);
        QVERIFY(!reply.errorString.isEmpty());
    }

private:
    QTemporaryDir m_folder;
    std::unique_ptr<ServedScriptingModel> m_served;
    std::optional<Bus::Client> m_client;
};

QTEST_GUILESS_MAIN(TestScriptingService)
#include "tst_scriptingservice.moc"
