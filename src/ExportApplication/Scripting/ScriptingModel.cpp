/*
 * Serves make, get, set and open requests against the DocumentController's documents and their
 * assets, taking and giving descriptors. Each request that names an object turns its descriptor
 * into an ObjectSpecifier. It then resolves that specifier recursively into a Target: either a
 * document from the controller's list, or an asset from such a document's collection together with
 * its document. Property reads and writes dispatch on the property key by exact string comparison.
 * make and set return their reply; get and open hand it to an Answer callback.
 */
#include "ExportApplication/Scripting/ScriptingModel.h"

#include "ExportApplication/DocumentController/DocumentController.h"
#include "ExportApplication/Scripting/DescriptorConversions.h"
#include "ExportApplication/Scripting/MakeCommand.h"
#include "ExportApplication/Scripting/ScriptingDictionary.h"

namespace Scripting {

namespace {

// The error reply: an empty descriptor with the script error number and its text.
ScriptReply failure(int number, const QString &text)
{
    return ScriptReply{Descriptor(), number, text};
}

// The success reply: the descriptor with error number 0 and no text.
ScriptReply value(const Descriptor &descriptor)
{
    return ScriptReply{descriptor, 0, {}};
}

// Absent text becomes the missing-value descriptor rather than empty text, so a script can tell an
// unset value from an empty one.
Descriptor optionalText(const std::optional<QString> &text)
{
    return text ? Descriptor::text(*text) : Descriptor::missingValue();
}

// An absent URL and an empty URL both read as a missing value.
Descriptor optionalURL(const std::optional<QUrl> &url)
{
    return url && !url->isEmpty() ? descriptorWithURL(*url) : Descriptor::missingValue();
}

// An invalid QVariant reads as a missing value; any other value goes through descriptorWithObject.
Descriptor optionalObject(const QVariant &object)
{
    return object.isValid() ? descriptorWithObject(object) : Descriptor::missingValue();
}

// A number property: the value when it reads as one, else missing.
Descriptor number(const QVariant &object)
{
    // Tries an integer first and keeps it only when it fits in 32 bits. For example, 5000000000
    // converts but is out of range, so it falls through and becomes float64 5e9. A value that
    // reads as neither an integer nor a real gives a missing value.
    bool ok = false;
    const qint64 integer = object.toLongLong(&ok);
    if (ok && integer >= std::numeric_limits<qint32>::min() && integer <= std::numeric_limits<qint32>::max())
        return Descriptor::int32(qint32(integer));
    const double real = object.toDouble(&ok);
    return ok ? Descriptor::float64(real) : Descriptor::missingValue();
}

// A text property's new value: text, or none for a missing value.
bool textArgument(const Descriptor &value, std::optional<QString> &text)
{
    // A missing value clears the text and is accepted; each caller decides whether absence is
    // allowed for its property.
    if (value.type() == DescType::missingValue) {
        text.reset();
        return true;
    }
    // When stringValue() gives no string, the argument is refused.
    text = value.stringValue();
    return text.has_value();
}

// Only a record descriptor is accepted; scriptingUserDefinedRecordWithDescriptor converts its
// fields into the map.
bool dictionaryArgument(const Descriptor &value, QVariantMap &dictionary)
{
    if (value.type() != DescType::record)
        return false;
    dictionary = scriptingUserDefinedRecordWithDescriptor(value);
    return true;
}

} // namespace

// The controller is held by reference, so it must outlive the model.
ScriptingModel::ScriptingModel(DocumentController &controller, QString workingFolder)
    : m_controller(controller)
    , m_workingFolder(std::move(workingFolder))
{
}

// Builds the QVariantMap that MakeCommand takes from the descriptor's fields, then lets
// MakeCommand do the work. On failure, MakeCommand's error number and text become the failure
// reply.
ScriptReply ScriptingModel::make(const Descriptor &parameters, const Descriptor &attributes)
{
    QVariantMap arguments;
    // 'ObjectClass' is set only when the class field holds a type code; otherwise it is left out.
    if (const auto objectClass = parameters.field(Keyword::objectClass)) {
        if (const auto code = objectClass->codeValue())
            arguments.insert(QStringLiteral("ObjectClass"), quint32(*code));
    }
    if (const auto properties = parameters.field(Keyword::properties); properties && properties->isRecord()) {
        QVariantMap keyDictionary;
        // Record items are 1-based, so keywords()[i] pairs with item(i + 1). A property whose code
        // the dictionary lacks, or whose value does not convert, is dropped without an error.
        const QList<FourCharCode> codes = properties->keywords();
        for (qsizetype i = 0; i < codes.size(); ++i) {
            const auto key = Dictionary::propertyKey(codes.at(i));
            const QVariant converted = objectValue(properties->item(i + 1));
            if (key && converted.isValid())
                keyDictionary.insert(*key, converted);
        }
        // KeyDictionary is inserted whenever a properties record was present, even if every entry
        // was dropped.
        arguments.insert(QStringLiteral("KeyDictionary"), keyDictionary);
    }
    const auto direct = parameters.field(Keyword::directObject);
    // A missing direct parameter is passed on as an invalid QVariant.
    MakeCommand command(m_controller, m_workingFolder, direct ? objectValue(*direct) : QVariant(), arguments, attributes);
    const std::optional<ObjectSpecifier> specifier = command.performDefaultImplementation();
    if (!specifier)
        return failure(command.scriptErrorNumber(), command.scriptErrorString());
    // On success the reply carries the new object's specifier.
    return value(specifierDescriptor(*specifier));
}

// A specifier without a container must name a document, by Index, Name or UniqueID. A specifier
// with a container resolves that container first, and the container must turn out to be a
// document.
bool ScriptingModel::resolve(const ObjectSpecifier &specifier, Target &target) const
{
    if (!specifier.container) {
        if (specifier.key != QLatin1String("orderedDocuments"))
            return false;
        const QList<Document *> documents = m_controller.documents();
        for (qsizetype i = 0; i < documents.size(); ++i) {
            Document *document = documents.at(i);
            // Index is compared with the 0-based position in the controller's list, so index 0 is
            // the first document. Name matches collectionName(), not name(). Any other form
            // matches no document, and the lookup fails.
            const bool match = specifier.form == ObjectSpecifier::Form::Index ? specifier.value.toLongLong() == i
                : specifier.form == ObjectSpecifier::Form::Name ? document->collectionName() == specifier.value.toString()
                : specifier.form == ObjectSpecifier::Form::UniqueID && document->uniqueID() == specifier.value.toString();
            if (match) {
                target = Target{document, nullptr};
                return true;
            }
        }
        return false;
    }

    // The container must resolve to a document itself, not to an asset, and the key must be
    // "assets".
    Target container;
    if (!resolve(*specifier.container, container) || !container.document || container.asset
        || specifier.key != QLatin1String("assets"))
        return false;
    Document &document = *container.document;
    const QList<std::shared_ptr<Asset>> assets = document.collection();
    Document::Position position = Document::notFound;
    // The document's own evaluation of the specifier takes precedence. Only when it gives no
    // answer are Index (a 0-based position) and Name (the first asset with that name) handled
    // here; an empty answer leaves the position at notFound.
    if (const auto positions = document.indicesOfObjectsByEvaluatingObjectSpecifier(specifier)) {
        if (!positions->isEmpty())
            position = positions->first();
    } else if (specifier.form == ObjectSpecifier::Form::Index) {
        position = Document::Position(specifier.value.toLongLong());
    } else if (specifier.form == ObjectSpecifier::Form::Name) {
        for (qsizetype i = 0; i < assets.size() && position == Document::notFound; ++i)
            if (assets.at(i)->name() == specifier.value.toString())
                position = Document::Position(i);
    }
    // An index equal to or past the asset count fails here; for example, index 3 in a collection
    // of three assets.
    if (position >= Document::Position(assets.size()))
        return false;
    // The asset is taken from the collection list copied above, together with its document.
    target = Target{container.document, assets.at(qsizetype(position))};
    return true;
}

// A Property specifier resolves its container and reads the property. Any other specifier resolves
// to an object, and the answer is that object's own specifier rather than the request echoed back.
void ScriptingModel::get(const Descriptor &descriptor, const Answer &answer)
{
    const std::optional<ObjectSpecifier> specifier = specifierFromDescriptor(descriptor);
    if (!specifier)
        return answer(failure(ScriptError::noSuchObject, QStringLiteral("Can\u2019t get the object: the specifier is not understood.")));
    Target target;
    if (specifier->form == ObjectSpecifier::Form::Property) {
        if (!specifier->container || !resolve(*specifier->container, target))
            return answer(failure(ScriptError::noSuchObject, QStringLiteral("Can\u2019t get the object.")));
        // Only an asset's duration with a media path takes the asynchronous path. Every other
        // property, and a duration whose mediaPath() gives none, is answered at once with
        // mediaReachable false.
        const bool duration = target.asset && specifier->key == QLatin1String("duration");
        const std::optional<QString> media = duration ? target.asset->mediaPath() : std::nullopt;
        if (!media)
            return answer(propertyValue(target, specifier->key));
        // The file is looked at again each time, as the duration tells whether it is there.
        m_controller.lookForFile(*media, [this, target, answer](std::optional<bool> found) {
            // The lambda copies the target, which keeps the asset's shared_ptr alive, and the
            // answer, and it captures `this`; the model must therefore still exist when the lookup
            // completes. A result with no value counts as unreachable.
            answer(propertyValue(target, QStringLiteral("duration"), found.value_or(false)));
        });
        return;
    }
    if (!resolve(*specifier, target))
        return answer(failure(ScriptError::noSuchObject, QStringLiteral("Can\u2019t get the object.")));
    answer(value(specifierDescriptor(target.asset ? target.asset->objectSpecifier() : target.document->objectSpecifier())));
}

// Only a Property specifier whose container resolves can be set; anything else gets noSuchObject.
ScriptReply ScriptingModel::set(const Descriptor &descriptor, const Descriptor &newValue)
{
    const std::optional<ObjectSpecifier> specifier = specifierFromDescriptor(descriptor);
    Target target;
    if (!specifier || specifier->form != ObjectSpecifier::Form::Property || !specifier->container
        || !resolve(*specifier->container, target))
        return failure(ScriptError::noSuchObject, QStringLiteral("Can\u2019t set the object."));
    return setProperty(target, specifier->key, newValue);
}

// A file descriptor that gives no URL fails at once with parameterMissing; otherwise the answer
// comes from the controller's completion callback.
void ScriptingModel::open(const Descriptor &file, const Answer &answer)
{
    const std::optional<QUrl> url = urlValue(file);
    if (!url)
        return answer(failure(ScriptError::parameterMissing, QStringLiteral("No file to open.")));
    // The result is checked in order: an error wins over any asset or document that comes with it,
    // then an asset, then a document. A result with none of these still gets an answer, with
    // eventFailed.
    m_controller.openDocumentWithContentsOfURL(*url, true, [answer](const DocumentController::OpenResult &result) {
        // An asset whose description was refused comes with the refusal.
        if (result.error)
            answer(failure(ScriptError::eventFailed, result.error->localizedDescription()));
        else if (result.asset)
            answer(value(specifierDescriptor(result.asset->objectSpecifier())));
        else if (result.document)
            answer(value(specifierDescriptor(result.document->objectSpecifier())));
        else
            answer(failure(ScriptError::eventFailed, QStringLiteral("The file could not be opened.")));
    });
}

// An asset target is checked first. A resolved asset target also carries its document, so it reads
// asset properties only. An unknown key, or a target with neither an asset nor a document, falls
// through to noSuchObject. mediaReachable affects only duration.
ScriptReply ScriptingModel::propertyValue(const Target &target, const QString &key, bool mediaReachable) const
{
    if (const std::shared_ptr<Asset> &asset = target.asset) {
        if (key == QLatin1String("name")) return value(Descriptor::text(asset->name()));
        if (key == QLatin1String("uniqueID")) return value(Descriptor::text(asset->uniqueID()));
        if (key == QLatin1String("principalURL")) return value(optionalURL(asset->principalURL()));
        if (key == QLatin1String("folderLocation")) return value(optionalURL(asset->folderLocation()));
        if (key == QLatin1String("mediaExtension")) return value(optionalText(asset->mediaExtension()));
        if (key == QLatin1String("descExtension")) return value(optionalText(asset->descExtension()));
        if (key == QLatin1String("libraryInfo")) return value(optionalText(asset->libraryInfo()));
        if (key == QLatin1String("hasMedia")) return value(Descriptor::boolean(asset->hasMedia()));
        if (key == QLatin1String("hasDescription")) return value(Descriptor::boolean(asset->hasDescription()));
        if (key == QLatin1String("locationInfo")) return value(scriptingUserDefinedRecordDescriptor(asset->locationInfo()));
        if (key == QLatin1String("mediaFile")) return value(optionalURL(asset->mediaFile()));
        if (key == QLatin1String("descFile")) return value(optionalURL(asset->descFile()));
        if (key == QLatin1String("metadata")) return value(scriptingUserDefinedRecordDescriptor(asset->metadata()));
        if (key == QLatin1String("dataOptions")) return value(scriptingUserDefinedRecordDescriptor(asset->dataOptions()));
        if (key == QLatin1String("duration")) return value(Descriptor::text(asset->durationFor(mediaReachable)));
        if (key == QLatin1String("frameDuration")) return value(Descriptor::text(asset->frameDuration()));
        // frameSize is a list of two float64 values: the width at position 1 and the height at
        // position 2.
        if (key == QLatin1String("frameSize")) {
            Descriptor size = Descriptor::list();
            size.insert(Descriptor::float64(asset->frameSize().width()), 1);
            size.insert(Descriptor::float64(asset->frameSize().height()), 2);
            return value(size);
        }
        if (key == QLatin1String("episodeID")) return value(optionalObject(asset->episodeID()));
        // episodeNumber goes through number(): an int32 when it fits, else a real, else a missing
        // value.
        if (key == QLatin1String("episodeNumber")) return value(number(asset->episodeNumber()));
        if (key == QLatin1String("mediaLoaded")) return value(Descriptor::boolean(asset->mediaLoaded()));
        if (key == QLatin1String("descriptionLoaded")) return value(Descriptor::boolean(asset->descriptionLoaded()));
        if (key == QLatin1String("hasRoles")) return value(Descriptor::boolean(asset->hasRoles()));
    } else if (Document *document = target.document) {
        if (key == QLatin1String("name")) return value(Descriptor::text(document->name()));
        if (key == QLatin1String("uniqueID")) return value(Descriptor::text(document->uniqueID()));
        if (key == QLatin1String("collectionName")) return value(Descriptor::text(document->collectionName()));
        if (key == QLatin1String("collectionDescription")) return value(Descriptor::text(document->collectionDescription()));
        if (key == QLatin1String("defaultAssetLocation"))
            return value(scriptingUserDefinedRecordDescriptor(document->defaultAssetLocation()));
    }
    return failure(ScriptError::noSuchObject, QStringLiteral("Can\u2019t get the property %1.").arg(key));
}

// The writable properties are an asset's name, mediaExtension, descExtension and libraryInfo
// (text) and its metadata and dataOptions (records). A document's name, collectionName and
// collectionDescription (text) and its defaultAssetLocation (record) are also writable. A value of
// the wrong kind gets eventFailed.
ScriptReply ScriptingModel::setProperty(const Target &target, const QString &key, const Descriptor &newValue)
{
    const ScriptReply done = value(Descriptor());
    const ScriptReply badValue = failure(ScriptError::eventFailed, QStringLiteral("The value does not fit the property %1.").arg(key));
    std::optional<QString> text;
    QVariantMap dictionary;
    if (const std::shared_ptr<Asset> &asset = target.asset) {
        if (key == QLatin1String("name") || key == QLatin1String("mediaExtension") || key == QLatin1String("descExtension")
            || key == QLatin1String("libraryInfo")) {
            // A missing value clears the three optional texts but is refused for name, which needs
            // a string.
            if (!textArgument(newValue, text) || (key == QLatin1String("name") && !text))
                return badValue;
            if (key == QLatin1String("name")) asset->setName(*text);
            else if (key == QLatin1String("mediaExtension")) asset->setMediaExtension(text);
            else if (key == QLatin1String("descExtension")) asset->setDescExtension(text);
            else asset->setLibraryInfo(text);
            return done;
        }
        if (key == QLatin1String("metadata") || key == QLatin1String("dataOptions")) {
            if (!dictionaryArgument(newValue, dictionary))
                return badValue;
            if (key == QLatin1String("metadata")) asset->setMetadata(dictionary);
            else asset->setDataOptions(dictionary);
            return done;
        }
    } else if (Document *document = target.document) {
        if (key == QLatin1String("name") || key == QLatin1String("collectionName")
            || key == QLatin1String("collectionDescription")) {
            // All document texts are required, so a missing value is refused.
            if (!textArgument(newValue, text) || !text)
                return badValue;
            if (key == QLatin1String("name")) document->setName(*text);
            else if (key == QLatin1String("collectionName")) document->setCollectionName(*text);
            else document->setCollectionDescription(*text);
            return done;
        }
        if (key == QLatin1String("defaultAssetLocation")) {
            if (!dictionaryArgument(newValue, dictionary))
                return badValue;
            document->setDefaultAssetLocation(dictionary);
            return done;
        }
    }
    // For a key that cannot be set here, a read decides the error: a readable property such as an
    // asset's duration gets accessNotAllowed, and an unknown one gets noSuchObject.
    if (propertyValue(target, key).failed())
        return failure(ScriptError::noSuchObject, QStringLiteral("Can\u2019t set the property %1.").arg(key));
    return failure(ScriptError::accessNotAllowed, QStringLiteral("The property %1 cannot be set.").arg(key));
}

} // namespace Scripting
