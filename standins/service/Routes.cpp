/*
 * Builds the service's route table. Each Route pairs an HTTP method and a path split into segments
 * with an access level and a handler lambda that captures a pointer to the Service. Handlers parse
 * the JSON body with jsonObject, check its shape, call into the Service's data, file store or
 * settings, and turn the outcome into a Reply with a status code. Routes under /api require a
 * session and carry the function name that faults are keyed by; the others are open. The fixed
 * list is followed by one route per folder name and then the page routes, and every handler keeps
 * the Service pointer, so the Service must outlive the returned list.
 */
#include "Routes.h"

#include "Pages.h"

#include "Service.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <optional>

namespace {

// These are the only values changeState accepts for "state". Anything else, including a missing
// key, is refused with 400 before the data is touched.
const QStringList commentStates = {QStringLiteral("unmarked"), QStringLiteral("todo"), QStringLiteral("done")};

QStringList path(const char *text)
{
    return QString::fromLatin1(text).split(u'/', Qt::SkipEmptyParts);
}

// Anything but a JSON object gives nullopt, which the handlers answer with 400. That includes an
// array, a scalar, an empty body and text that does not parse.
std::optional<QJsonObject> jsonObject(const QByteArray &body)
{
    const QJsonDocument document = QJsonDocument::fromJson(body);
    if (!document.isObject())
        return std::nullopt;
    return document.object();
}

// Accepts a JSON number only when it has no fraction. 7 passes because 7.0 equals its integer
// form, while 2.5 fails; strings and booleans fail at isDouble.
bool isWholeNumber(const QJsonValue &value)
{
    return value.isDouble() && value.toDouble() == double(value.toInteger());
}

// Maps an absent record to 404 "Unknown <what>", for example "Unknown proof". A present record
// becomes its JSON with the default status.
template <class T>
Reply jsonOrNotFound(const std::optional<T> &value, const char *what)
{
    if (!value)
        return Reply::error(404, QStringLiteral("Unknown %1").arg(QLatin1StringView(what)));
    return Reply::json(*value);
}

Reply badRequest(const char *message)
{
    return Reply::error(400, QString::fromLatin1(message));
}

// --- comments -------------------------------------------------------------------------------------

Reply changeState(Service &service, const Call &call, bool mark)
{
    // The comment id is the first captured segment of the route. A body that is not an object
    // leaves state empty, which fails the check below.
    const std::optional<QJsonObject> body = jsonObject(call.body);
    const QString state = body ? body->value(u"state").toString() : QString();
    if (!commentStates.contains(state))
        return badRequest("\"state\" must be unmarked, todo or done");
    // mark sets the state outright, while unmark resets it only when it matches. Either way the
    // reply text is the state the comment ends with; nullopt means the comment id is unknown.
    const std::optional<QString> result = mark ? service.data().mark(call.params[0], state)
                                               : service.data().unmark(call.params[0], state);
    if (!result)
        return Reply::error(404, QStringLiteral("Unknown comment"));
    return Reply::text(*result);
}

Reply createReply(Service &service, const Call &call)
{
    const std::optional<QJsonObject> body = jsonObject(call.body);
    // All four keys must be present with these JSON types. pageNumber must be a whole number, so
    // 3.0 passes and 3.5 does not.
    if (!body || !body->value(u"text").isString() || !body->value(u"parentCommentId").isString()
        || !isWholeNumber(body->value(u"pageNumber")) || !body->value(u"isPrivate").isBool())
        return badRequest("expected {\"text\": string, \"parentCommentId\": string, \"pageNumber\": integer, "
                          "\"isPrivate\": boolean}");
    // The author is the session's user, not a body field. addReply refuses an unknown proof,
    // parent or author, or a parent on another proof, and all of these end as 404 here.
    const std::optional<QJsonObject> reply = service.data().addReply({call.params[0],
                                                                      body->value(u"parentCommentId").toString(),
                                                                      body->value(u"text").toString(),
                                                                      body->value(u"pageNumber").toInteger(),
                                                                      body->value(u"isPrivate").toBool(),
                                                                      call.userId});
    if (!reply)
        return Reply::error(404, QStringLiteral("Unknown proof or parent comment"));
    return Reply::json(*reply, 201);
}

Reply uploadAttachments(Service &service, const Call &call)
{
    // The comment is checked before the body, so an unknown comment gives 404 even when the body
    // is malformed.
    const QString commentId = call.params[0];
    if (!service.data().hasComment(commentId))
        return Reply::error(404, QStringLiteral("Unknown comment"));
    const std::optional<QJsonObject> body = jsonObject(call.body);
    if (!body || !body->value(u"files").isArray())
        return badRequest("expected {\"files\": [{\"name\": string, \"content\": Base64 string}]}");

    // Every file is decoded before any is stored. One bad entry therefore rejects the whole
    // request and leaves the store and the comment unchanged.
    QList<std::pair<QString, QByteArray>> decoded;
    for (const QJsonValue &value : body->value(u"files").toArray()) {
        const QJsonObject file = value.toObject();
        // AbortOnBase64DecodingErrors makes invalid Base64 yield a failed result instead of
        // partial bytes. A non-string content decodes from empty text here but is refused by the
        // isString check below.
        const auto content = QByteArray::fromBase64Encoding(file.value(u"content").toString().toLatin1(),
                                                            QByteArray::AbortOnBase64DecodingErrors);
        if (!file.value(u"name").isString() || !file.value(u"content").isString() || !content)
            return badRequest("each file needs a \"name\" and its \"content\" as Base64");
        decoded.append({file.value(u"name").toString(), *content});
    }

    QJsonArray added;
    for (const auto &[name, content] : decoded) {
        // The store assigns the id, and an empty id means it could not keep the bytes.
        const QString id = service.files().add(name, content);
        if (id.isEmpty())
            return Reply::error(500, QStringLiteral("The attachment could not be stored"));
        // size is the decoded byte count, not the Base64 length. For example, eight Base64
        // characters without padding give a size of 6.
        added.append(QJsonObject{{QStringLiteral("id"), id},
                                 {QStringLiteral("assignedTo"), commentId},
                                 {QStringLiteral("assignedType"), QStringLiteral("attachment")},
                                 {QStringLiteral("downloadable"), true},
                                 {QStringLiteral("name"), name},
                                 {QStringLiteral("size"), content.size()},
                                 {QStringLiteral("status"), QStringLiteral("OK")}});
    }
    // Appends the new records after the comment's existing attachments. The reply lists only the
    // files added by this request.
    service.data().attach(commentId, added);
    return Reply::json(added, 201);
}

// --- files and uploads ------------------------------------------------------------------------------

Reply fileDetails(Service &service, const Call &call)
{
    // Only the id and the name are exposed; the stored bytes are served by fileContent.
    const auto details = service.files().details(call.params[0]);
    if (!details)
        return Reply::error(404, QStringLiteral("Unknown file"));
    return Reply::json(QJsonObject{{QStringLiteral("id"), call.params[0]}, {QStringLiteral("name"), details->name}});
}

Reply fileContent(Service &service, const Call &call)
{
    const std::optional<QByteArray> bytes = service.files().contents(call.params[0]);
    if (!bytes)
        return Reply::error(404, QStringLiteral("Unknown file"));
    Reply reply = Reply::bytes(*bytes, "application/octet-stream");
    // Files without a rule get the default FileRule, whose pace is 0. This covers uploaded files
    // as well.
    reply.paceMs = service.fileRule(call.params[0]).contentPaceMs;
    return reply;
}

Reply thumbnail(Service &service, const Call &call)
{
    // Checked first so that an unknown file gives "Unknown file" rather than "No thumbnail".
    if (!service.files().details(call.params[0]))
        return Reply::error(404, QStringLiteral("Unknown file"));
    const Service::FileRule rule = service.fileRule(call.params[0]);
    // The Service generates the PNG on the first request and caches it until reset.
    Reply reply = rule.thumbnail ? Reply::bytes(service.thumbnail(call.params[0]), "image/png")
                                 : Reply::error(404, QStringLiteral("No thumbnail"));
    // The delay applies to the 404 for a file without a thumbnail as well as to the image.
    reply.delayMs = rule.thumbnailDelayMs;
    return reply;
}

Reply beginUpload(Service &service, const Call &call)
{
    const std::optional<QJsonObject> body = jsonObject(call.body);
    // A missing or non-string filename reads as empty and is refused. size must be a whole number
    // above 0, so 0, -5 and 1.5 all give 400.
    if (!body || body->value(u"filename").toString().isEmpty() || !isWholeNumber(body->value(u"size"))
        || body->value(u"size").toInteger() <= 0)
        return badRequest("expected {\"filename\": non-empty string, \"size\": integer above 0}");
    const QString uploadId = service.files().beginUpload(body->value(u"filename").toString(),
                                                         body->value(u"size").toInteger());
    if (uploadId.isEmpty())
        return Reply::error(500, QStringLiteral("The upload cannot be stored"));
    // The PUT and complete routes take this upload id as their captured segment.
    return Reply::json(QJsonObject{{QStringLiteral("uploadId"), uploadId}}, 201);
}

Reply appendUpload(Service &service, const Call &call)
{
    bool isNumber = false;
    // A missing or non-numeric offset leaves isNumber false. The offset counts the bytes already
    // sent: the first PUT uses 0, and after a 1000-byte chunk the next PUT uses 1000.
    const qint64 offset = call.query.queryItemValue(QStringLiteral("offset")).toLongLong(&isNumber);
    if (!isNumber)
        return badRequest("\"offset\" must be the number of bytes sent so far");
    // Each outcome of the store maps to its own status. WriteFailed, and any value the switch does
    // not list, reaches the 500 below.
    switch (service.files().append(call.params[0], offset, call.body)) {
    case FileStore::Appended::Ok:
        return Reply::empty();
    case FileStore::Appended::UnknownUpload:
        return Reply::error(404, QStringLiteral("Unknown upload"));
    case FileStore::Appended::WrongOffset:
        return Reply::error(409, QStringLiteral("The offset does not follow the bytes received"));
    case FileStore::Appended::TooLong:
        return Reply::error(413, QStringLiteral("More bytes than the upload declared"));
    case FileStore::Appended::WriteFailed:
        break;
    }
    return Reply::error(500, QStringLiteral("The bytes could not be stored"));
}

Reply finishUpload(Service &service, const Call &call)
{
    QString fileId;
    // On Ok the store writes the new file's id into fileId, which is returned as plain text.
    // Incomplete falls through to the 409 below.
    switch (service.files().finish(call.params[0], &fileId)) {
    case FileStore::Finished::Ok:
        return Reply::text(fileId);
    case FileStore::Finished::UnknownUpload:
        return Reply::error(404, QStringLiteral("Unknown upload"));
    case FileStore::Finished::Incomplete:
        break;
    }
    return Reply::error(409, QStringLiteral("The upload is incomplete"));
}

// --- open and control ------------------------------------------------------------------------------

QByteArray updatePackage()
{
    // Repeats one line until the buffer holds at least 4096 bytes, so the package ends slightly
    // above that size. It is rebuilt on every download.
    QByteArray bytes;
    while (bytes.size() < 4096)
        bytes.append("Quorvella stand-in update package\n");
    return bytes;
}

Reply setUpdateFiles(Service &service, const Call &call)
{
    const std::optional<QJsonObject> body = jsonObject(call.body);
    // Both keys are optional, but a key that is present must have the right type. {} is accepted
    // and changes nothing.
    if (!body || (body->contains(u"versionText") && !body->value(u"versionText").isString())
        || (body->contains(u"packageAvailable") && !body->value(u"packageAvailable").isBool()))
        return badRequest("expected {\"versionText\"?: string, \"packageAvailable\"?: boolean}");
    Service::UpdateFiles &update = service.update();
    // toString and toBool fall back to the current value when the key is absent. So
    // {"packageAvailable": false} keeps the version text as it was.
    update.versionText = body->value(u"versionText").toString(update.versionText);
    update.packageAvailable = body->value(u"packageAvailable").toBool(update.packageAvailable);
    return Reply::empty();
}

Reply setFault(Service &service, const Call &call)
{
    const std::optional<QJsonObject> body = jsonObject(call.body);
    // FaultTable::apply validates the object itself and returns an error text, which is empty when
    // the fault was accepted.
    const QString error = body ? service.faults().apply(*body) : QStringLiteral("expected a JSON object");
    return error.isEmpty() ? Reply::empty() : Reply::error(400, error);
}

Reply setManyComments(Service &service, const Call &call)
{
    const std::optional<QJsonObject> body = jsonObject(call.body);
    const QJsonArray proofIds = body ? body->value(u"proofIds").toArray() : QJsonArray();
    // The default message covers a body that is not an object. fromJson may replace it with a more
    // specific one.
    QString error = QStringLiteral("expected {\"proofIds\": [text], \"count\", \"replies\"?, \"htmlChars\"?}");
    const std::optional<ManyComments> made = body ? ManyComments::fromJson(*body, &error) : std::nullopt;
    // An empty or missing proofIds list is refused even when the counts parse.
    if (!made || proofIds.isEmpty())
        return Reply::error(400, error);
    // Every id is checked before any is stored, so one unknown proof leaves the bulk settings
    // untouched.
    for (const QJsonValue &id : proofIds) {
        if (!id.isString() || !service.data().proof(id.toString()))
            return Reply::error(400, QStringLiteral("unknown proof in \"proofIds\""));
    }
    // The same settings go to each listed proof and replace any earlier ones for it until reset.
    for (const QJsonValue &id : proofIds)
        service.manyComments().insert(id.toString(), *made);
    return Reply::empty();
}

Reply comments(Service &service, const Call &call)
{
    // Bulk-made comments take precedence over the proof's stored comments. Replies created through
    // createReply therefore do not appear for such a proof.
    const auto many = service.manyComments().constFind(call.params[0]);
    if (many != service.manyComments().constEnd())
        return Reply::bytes(many->json(call.params[0]), "application/json");
    return jsonOrNotFound(service.data().comments(call.params[0]), "proof");
}

Reply reset(Service &service)
{
    // Service::reset fills the error when a fixture is missing or broken.
    QString error;
    return service.reset(&error) ? Reply::empty() : Reply::error(500, error);
}

} // namespace

QList<Route> serviceRoutes(Service &service)
{
    // Handlers capture this pointer, not a copy, so they see every later change to the service.
    Service *s = &service;
    const auto api = [](const char *method, const char *pattern, const char *function, auto handler) {
        // Session routes carry the function name that faults are keyed by. The upload begin and
        // append routes pass an empty name.
        return Route{method, path(pattern), Access::Session, QString::fromLatin1(function), handler};
    };
    const auto open = [](const char *method, const char *pattern, auto handler) {
        return Route{method, path(pattern), Access::Open, {}, handler};
    };

    QList<Route> routes = {
        api("GET", "/api/folders", "loadAllProofs", [s](const Call &) { return Reply::json(s->data().allFolders()); }),
        api("GET", "/api/proofs/*", "loadProof",
            [s](const Call &c) { return jsonOrNotFound(s->data().proof(c.params[0]), "proof"); }),
        api("GET", "/api/proofs/*/comments", "loadProofComments",
            [s](const Call &c) { return comments(*s, c); }),
        api("POST", "/api/proofs/*/comments", "createReply", [s](const Call &c) { return createReply(*s, c); }),
        api("GET", "/api/workflows/*", "loadWorkflow",
            [s](const Call &c) { return jsonOrNotFound(s->data().workflow(c.params[0]), "workflow"); }),
        api("GET", "/api/users/*", "getUser",
            [s](const Call &c) { return jsonOrNotFound(s->data().user(c.params[0]), "user"); }),
        api("GET", "/api/files/*", "getFileDetails", [s](const Call &c) { return fileDetails(*s, c); }),
        api("GET", "/api/files/*/thumbnail", "getThumbnail", [s](const Call &c) { return thumbnail(*s, c); }),
        api("GET", "/api/files/*/content", "downloadFile", [s](const Call &c) { return fileContent(*s, c); }),
        api("POST", "/api/comments/*/mark", "markCommentAs", [s](const Call &c) { return changeState(*s, c, true); }),
        api("POST", "/api/comments/*/unmark", "unmarkCommentAs",
            [s](const Call &c) { return changeState(*s, c, false); }),
        api("POST", "/api/comments/*/attachments", "uploadAttachments",
            [s](const Call &c) { return uploadAttachments(*s, c); }),
        api("POST", "/api/uploads", "", [s](const Call &c) { return beginUpload(*s, c); }),
        api("PUT", "/api/uploads/*", "", [s](const Call &c) { return appendUpload(*s, c); }),
        api("POST", "/api/uploads/*/complete", "uploadMediaFile", [s](const Call &c) { return finishUpload(*s, c); }),

        open("GET", "/apple/fcp/fcp_version.txt",
             [s](const Call &) { return Reply::text(s->update().versionText + u'\n'); }),
        open("GET", "/apple/fcp/Quorvella_for_Final_Cut_Pro.dmg", [s](const Call &) {
            // The package can be switched off through /_control/update, and this route then
            // answers 404.
            if (!s->update().packageAvailable)
                return Reply::error(404, QStringLiteral("Not found"));
            return Reply::bytes(updatePackage(), "application/x-apple-diskimage");
        }),
        open("POST", "/error-reports", [s](const Call &c) {
            // Each report is recorded in arrival order and answered 202 without the body being
            // inspected.
            s->recordErrorReport(c.contentType, c.body);
            return Reply::empty(202);
        }),

        open("GET", "/_control/sessions", [s](const Call &) { return Reply::json(s->sessions()); }),
        open("POST", "/_control/faults", [s](const Call &c) { return setFault(*s, c); }),
        open("POST", "/_control/reset", [s](const Call &) { return reset(*s); }),
        open("POST", "/_control/many-comments", [s](const Call &c) { return setManyComments(*s, c); }),
        open("POST", "/_control/update", [s](const Call &c) { return setUpdateFiles(*s, c); }),
        open("GET", "/_control/error-reports", [s](const Call &) { return Reply::json(s->errorReports()); }),
    };
    // Adds one session route per folder name, matched by its literal segment and named after the
    // folder for faults. fromFixtures inserts every name in folderNames, so folder() finds each
    // one once the fixtures are loaded.
    for (const QString &folder : ServiceData::folderNames)
        routes.append({"GET", {QStringLiteral("api"), QStringLiteral("folders"), folder}, Access::Session, folder,
                       [s, folder](const Call &) { return Reply::json(*s->data().folder(folder)); }});
    // The page routes come last, after all API and control routes.
    routes += pageRoutes(service);
    return routes;
}
