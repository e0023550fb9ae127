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
    // How an answer that may come later is handed over: once, on the model's thread.
    using Answer = std::function<void(const ScriptReply &reply)>;
    // The object or property a specifier names; an asset's duration once its media file has been
    // looked at off this thread (DocumentController::lookForFile), every other one at once.
    void get(const Descriptor &specifier, const Answer &answer);
    // Sets the property a specifier names.
    ScriptReply set(const Descriptor &specifier, const Descriptor &value);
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
    // An asset's duration as for a media file found reachable or not.
    ScriptReply propertyValue(const Target &target, const QString &key, bool mediaReachable = false) const;
    ScriptReply setProperty(const Target &target, const QString &key, const Descriptor &value);

    DocumentController &m_controller;
    QString m_workingFolder;
};

} // namespace Scripting
