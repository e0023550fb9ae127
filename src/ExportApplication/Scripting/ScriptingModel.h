#pragma once

#include "ExportApplication/Scripting/Descriptor.h"
#include "ExportApplication/Scripting/ObjectSpecifier.h"
#include "ExportApplication/Scripting/ScriptReply.h"

#include <QString>

#include <functional>
#include <memory>

namespace Scripting {

class Asset;
class Document;
class DocumentController;

// The scripting model as requests reach it from outside: make, get and set by specifier, open. Values
// arrive and leave as descriptors and are only ever converted, never evaluated.
class ScriptingModel
{
public:
    // Assets are made in `workingFolder`.
    ScriptingModel(DocumentController &controller, QString workingFolder);

    // `parameters`: 'kocl' the class (a type code), 'prdt' the properties record (keyed by property
    // codes), '----' the direct parameter. `attributes`: the event's attributes ('inte').
    ScriptReply make(const Descriptor &parameters, const Descriptor &attributes = Descriptor::record());
    // The object or property a specifier names.
    ScriptReply get(const Descriptor &specifier);
    // Sets the property a specifier names.
    ScriptReply set(const Descriptor &specifier, const Descriptor &value);
    // How an answer that may come later is handed over: once, on the model's thread.
    using Answer = std::function<void(const ScriptReply &reply)>;
    // Opens a file ('furl'); answers with the specifier of the document or asset it became, once the
    // file has been looked at and a movie's facts read, off this thread (DocumentController).
    void open(const Descriptor &file, const Answer &answer);

private:
    struct Target
    {
        Document *document = nullptr;
        std::shared_ptr<Asset> asset;
    };
    bool resolve(const ObjectSpecifier &specifier, Target &target) const;
    ScriptReply propertyValue(const Target &target, const QString &key) const;
    ScriptReply setProperty(const Target &target, const QString &key, const Descriptor &value);

    DocumentController &m_controller;
    QString m_workingFolder;
};

} // namespace Scripting
