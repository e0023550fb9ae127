// The scripting model as requests reach it: make, get and set by specifier and open, with every
// value a descriptor.
#include "ExportApplication/DocumentController/DocumentController.h"
#include "ExportApplication/Scripting/DescriptorConversions.h"
#include "ExportApplication/Scripting/MakeCommand.h"
#include "ExportApplication/Scripting/ScriptingBus.h"
#include "ExportApplication/Scripting/ScriptingDictionary.h"
#include "ExportApplication/Scripting/ScriptingModel.h"

#include <QTemporaryDir>
#include "DescriptorTesting.h"

#include <QTest>

using namespace Scripting;

namespace {

Descriptor userRecord(const QVariantMap &dictionary)
{
    // Wraps a dictionary as the user-defined-record descriptor that record-valued properties such
    // as dataOptions and metadata use.
    return scriptingUserDefinedRecordDescriptor(dictionary);
}

// Makes an asset named `name`; the properties record also holds a code the dictionary does not have.
Descriptor makeParameters(const QString &name, const QVariantMap &metadata = {})
{
    // The make request for the asset class. Its properties field is copied out, changed and set
    // back, because the local Descriptor is a copy of the field.
    Descriptor parameters = Bus::makeParameters(Dictionary::assetClass, {{"name", name}, {"metadata", metadata}});
    Descriptor properties = *parameters.field(Keyword::properties);
    // make still succeeds with this extra code, as every test built on makeParameters relies on.
    properties.setField(fourCharCode("zzzz"), Descriptor::text("not in the dictionary"));
    parameters.setField(Keyword::properties, properties);
    return parameters;
}

} // namespace

class TestScriptingModel : public QObject
{
    Q_OBJECT

private slots:
    // init runs before each test slot, so each test gets a fresh controller and model, while the
    // temporary folder lives as long as the test object.
    void init()
    {
        QVERIFY(m_folder.isValid());
        m_controller = std::make_unique<DocumentController>();
        // The model works on the controller's documents and gives new assets files under this
        // folder, as locationInfo and mediaFile show.
        m_model = std::make_unique<ScriptingModel>(*m_controller, m_folder.path());
    }

    void specifiersSurviveTheirDescriptor()
    {
        // make answers at once, while get and open answer through a callback.
        const ScriptReply made = m_model->make(makeParameters("clip"));
        QVERIFY(!made.failed());
        const std::optional<ObjectSpecifier> specifier = specifierFromDescriptor(made.result);
        QVERIFY(specifier);
        // The new asset is the first item of the first document's collection.
        QCOMPARE(*specifier, m_controller->documents().first()->collection().first()->objectSpecifier());
        // Turning the specifier back into a descriptor gives the same descriptor that make
        // returned.
        QCOMPARE(specifierDescriptor(*specifier), made.result);
        // A plain text descriptor is not read as a specifier.
        QVERIFY(!specifierFromDescriptor(Descriptor::text("SSO-1-1")));
    }

    void makeThenReadWhatTheEditorReads()
    {
        const ScriptReply made = m_model->make(makeParameters("clip", {{"com.apple.proapps.share.id", "s-9"}}));
        QVERIFY2(!made.failed(), qPrintable(made.errorString));
        const Descriptor asset = made.result;

        // locationInfo reads as a user-defined record: the folder as a URL string ending in a
        // slash, the basename, and flags given as the text "1".
        const QVariantMap location = scriptingUserDefinedRecordWithDescriptor(get(propertyOf(asset, "locationInfo")).result);
        QCOMPARE(location, QVariantMap({{"folder", QUrl::fromLocalFile(m_folder.path() + "/").toString()},
                                        {"basename", "clip"}, {"hasMedia", "1"}, {"hasDescription", "1"}}));
        QCOMPARE(scriptingUserDefinedRecordWithDescriptor(get(propertyOf(asset, "metadata")).result),
                 QVariantMap({{"com.apple.proapps.share.id", "s-9"}, {kMetadataKeyManagedAsset, "1"}}));
        // An unset libraryInfo reads as missing value, not as an empty descriptor.
        QCOMPARE(get(propertyOf(asset, "libraryInfo")).result, Descriptor::missingValue());
        QCOMPARE(urlValue(get(propertyOf(asset, "mediaFile")).result),
                 std::optional<QUrl>(QUrl::fromLocalFile(m_folder.path() + "/clip.mov")));
        QCOMPARE(get(propertyOf(asset, "hasMedia")).result, Descriptor::boolean(true));
        // A duration that has not been read from media shows as the text "n/a".
        QCOMPARE(get(propertyOf(asset, "duration")).result, Descriptor::text("n/a"));
        QCOMPARE(get(propertyOf(asset, "name")).result, Descriptor::text("clip"));
        // A get of the asset itself answers with its own specifier.
        QCOMPARE(get(asset).result, asset);

        // The same make again answers with the same asset.
        QCOMPARE(m_model->make(makeParameters("clip")).result, asset);
    }

    void setProperties_data()
    {
        // Each row sets one property on a new asset and reads it back. An error of 0 means the set
        // succeeded.
        QTest::addColumn<QString>("key");
        QTest::addColumn<Descriptor>("value");
        QTest::addColumn<int>("error");
        QTest::addColumn<Descriptor>("readBack");
        QTest::newRow("mediaExtension") << "mediaExtension" << Descriptor::text("mp4") << 0 << Descriptor::text("mp4");
        QTest::newRow("clear descExtension") << "descExtension" << Descriptor::missingValue() << 0 << Descriptor::missingValue();
        QTest::newRow("libraryInfo") << "libraryInfo" << Descriptor::text("Library A") << 0 << Descriptor::text("Library A");
        QTest::newRow("dataOptions") << "dataOptions" << userRecord({{"k", "v"}}) << 0 << userRecord({{"k", "v"}});
        // A text given where a record is needed fails with eventFailed and leaves dataOptions as
        // an empty record.
        QTest::newRow("dataOptions not a record") << "dataOptions" << Descriptor::text("k") << int(ScriptError::eventFailed)
                                                  << userRecord({});
        // A read-only property refuses the set and keeps its value.
        QTest::newRow("read-only") << "duration" << Descriptor::text("1/1s") << int(ScriptError::accessNotAllowed)
                                   << Descriptor::text("n/a");
        // A document-only property is not found on an asset, and the read-back get also fails,
        // leaving an empty result.
        QTest::newRow("document property on an asset") << "collectionName" << Descriptor::text("x")
                                                       << int(ScriptError::noSuchObject) << Descriptor();
    }

    void setProperties()
    {
        QFETCH(QString, key);
        QFETCH(Descriptor, value);
        QFETCH(int, error);
        QFETCH(Descriptor, readBack);
        const Descriptor asset = m_model->make(makeParameters("clip")).result;
        // set answers at once; only the read back goes through get.
        const ScriptReply reply = m_model->set(propertyOf(asset, key), value);
        QCOMPARE(reply.errorNumber, error);
        QCOMPARE(get(propertyOf(asset, key)).result, readBack);
    }

    void documentProperties()
    {
        m_model->make(makeParameters("clip"));
        // The document's specifier comes from the controller, since make answers with the asset's.
        const Descriptor document = specifierDescriptor(m_controller->documents().first()->objectSpecifier());
        QCOMPARE(get(propertyOf(document, "name")).result, Descriptor::text("Untitled"));
        QVERIFY(!m_model->set(propertyOf(document, "collectionDescription"), Descriptor::text("for review")).failed());
        QCOMPARE(get(propertyOf(document, "collectionDescription")).result, Descriptor::text("for review"));
        QVERIFY(!m_model->set(propertyOf(document, "name"), Descriptor::text("Renamed")).failed());
        // Documents are named by name, so the old specifier no longer finds it.
        QCOMPARE(get(propertyOf(document, "name")).errorNumber, ScriptError::noSuchObject);
        // A new specifier, taken after the rename, finds the document again.
        const Descriptor renamed = specifierDescriptor(m_controller->documents().first()->objectSpecifier());
        // collectionName reads the same value that was set through name.
        QCOMPARE(get(propertyOf(renamed, "collectionName")).result, Descriptor::text("Renamed"));
    }

    void requestsThatFail_data()
    {
        QTest::addColumn<Descriptor>("parameters");
        QTest::addColumn<int>("error");
        // A make with no class, or with a class but no name, is refused with parameterMissing.
        QTest::newRow("make without class") << Descriptor::record() << int(ScriptError::parameterMissing);
        Descriptor noName = Descriptor::record();
        noName.setField(Keyword::objectClass, Descriptor::typeCode(Dictionary::assetClass));
        QTest::newRow("make without name") << noName << int(ScriptError::parameterMissing);
    }

    void requestsThatFail()
    {
        QFETCH(Descriptor, parameters);
        QFETCH(int, error);
        const ScriptReply reply = m_model->make(parameters);
        QCOMPARE(reply.errorNumber, error);
        // A failed make answers with an empty descriptor.
        QVERIFY(reply.result.isNull());
    }

    void specifiersThatNameNothing()
    {
        const Descriptor asset = m_model->make(makeParameters("clip")).result;
        ObjectSpecifier gone = *specifierFromDescriptor(asset);
        // The same specifier with a value that names no asset.
        gone.value = QStringLiteral("SSO-0-999");
        QCOMPARE(get(specifierDescriptor(gone)).errorNumber, ScriptError::noSuchObject);
        QCOMPARE(get(propertyOf(specifierDescriptor(gone), "name")).errorNumber, ScriptError::noSuchObject);
        QCOMPARE(m_model->set(specifierDescriptor(gone), Descriptor::text("x")).errorNumber, ScriptError::noSuchObject);
        // A text is not a specifier, so a get on it finds nothing.
        QCOMPARE(get(Descriptor::text("clip")).errorNumber, ScriptError::noSuchObject);

        ObjectSpecifier byIndex = *specifierFromDescriptor(asset);
        // Index form counts from 0: index 0 finds the only asset, and the answer is the asset's
        // own specifier, not the index form. Index 1 is past the end.
        byIndex.form = ObjectSpecifier::Form::Index;
        byIndex.value = 0;
        QCOMPARE(get(specifierDescriptor(byIndex)).result, asset);
        byIndex.value = 1;
        QCOMPARE(get(specifierDescriptor(byIndex)).errorNumber, ScriptError::noSuchObject);
    }

    void openAnswersWithTheAsset()
    {
        // A description file named after the asset's basename, in the folder where make puts its
        // files.
        QFile description(m_folder.filePath("clip.fcpxml"));
        QVERIFY(description.open(QIODevice::WriteOnly));
        description.write("<fcpxml/>");
        description.close();
        const Descriptor asset = m_model->make(makeParameters("clip")).result;
        // Opening that file answers with the existing asset and marks its description loaded.
        const ScriptReply opened = open(descriptorWithURL(QUrl::fromLocalFile(m_folder.filePath("clip.fcpxml"))));
        QVERIFY2(!opened.failed(), qPrintable(opened.errorString));
        QCOMPARE(opened.result, asset);
        QCOMPARE(get(propertyOf(asset, "descriptionLoaded")).result, Descriptor::boolean(true));

        // A file that does not exist fails with eventFailed; a text instead of a file URL is a
        // missing parameter.
        QCOMPARE(open(descriptorWithURL(QUrl::fromLocalFile(m_folder.filePath("gone.mov")))).errorNumber,
                 ScriptError::eventFailed);
        QCOMPARE(open(Descriptor::text("/x.mov")).errorNumber, ScriptError::parameterMissing);
    }

private:
    // The answer of an open or a get, once it comes.
    ScriptReply open(const Descriptor &file) { return answerOf([&](const ScriptingModel::Answer &a) { m_model->open(file, a); }); }
    // get and open share answerOf, which turns the callback answer into a return value.
    ScriptReply get(const Descriptor &specifier) { return answerOf([&](const ScriptingModel::Answer &a) { m_model->get(specifier, a); }); }
    static ScriptReply answerOf(const std::function<void(const ScriptingModel::Answer &)> &ask)
    {
        // The slot is shared so the callback still has somewhere to write if it runs after the
        // wait has given up.
        const auto answered = std::make_shared<std::optional<ScriptReply>>();
        ask([answered](const ScriptReply &reply) { *answered = reply; });
        // qWaitFor runs the event loop for up to 60 seconds. On timeout an error reply with number
        // 1 is returned, so the test's comparisons fail instead of waiting forever.
        if (!QTest::qWaitFor([&answered] { return answered->has_value(); }, 60000))
            return ScriptReply{Descriptor(), 1, QStringLiteral("no answer")};
        return **answered;
    }

    // One folder serves every slot, so files written by one test stay for the tests after it.
    QTemporaryDir m_folder;
    std::unique_ptr<DocumentController> m_controller;
    std::unique_ptr<ScriptingModel> m_model;
};

QTEST_GUILESS_MAIN(TestScriptingModel)
#include "tst_scriptingmodel.moc"
