/*
 * Value types for proofs, their statuses and files, and the dashboard's sort orders. Each struct
 * hands its fields with their JSON keys to a caller's `fields` in describe(), and its keys match
 * the field names one for one. Equality compares every field while qHash takes only `id`, so
 * values with one id collide in a hash yet may still compare unequal.
 */
#pragma once

#include "Halvane/Extensions/RawValue.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

namespace Halvane {

// A file sent out for review, as the service describes it.
struct Proof
{
    QString id;
    QString name;
    // The service's numeric code; statusName() and proofStatuses() label the same codes
    // differently.
    qint64 status = 0;
    QString fileExtension;
    QString fileCategory;
    std::optional<QString> fileId;
    bool isOverdue = false;
    qint64 commentCount = 0;
    std::optional<QDateTime> dueDate;
    std::optional<QDateTime> createdDate;
    std::optional<bool> canHavePrivateComments; // absent means permitted
    QString teamId;
    std::optional<bool> canAddCommentReplies; // absent means permitted
    QString version;
    std::optional<QString> messageToEditor;
    std::optional<QString> messageToOwners;
    bool canDownload = false;
    std::optional<QString> workflowId;
    QList<QString> editorUserIds;
    QList<QString> ownerUserIds;

    // Looks `status` up each time it is called; a code it does not know gives "Unknown".
    QString statusName() const;

    static void describe(auto &self, auto &fields)
    {
        fields("id", self.id);
        fields("name", self.name);
        fields("status", self.status);
        fields("fileExtension", self.fileExtension);
        fields("fileCategory", self.fileCategory);
        fields("fileId", self.fileId);
        fields("isOverdue", self.isOverdue);
        fields("commentCount", self.commentCount);
        fields("dueDate", self.dueDate);
        fields("createdDate", self.createdDate);
        fields("canHavePrivateComments", self.canHavePrivateComments);
        fields("teamId", self.teamId);
        fields("canAddCommentReplies", self.canAddCommentReplies);
        fields("version", self.version);
        fields("messageToEditor", self.messageToEditor);
        fields("messageToOwners", self.messageToOwners);
        fields("canDownload", self.canDownload);
        fields("workflowId", self.workflowId);
        fields("editorUserIds", self.editorUserIds);
        fields("ownerUserIds", self.ownerUserIds);
    }

    // Compares all twenty fields, so a renamed proof is unequal to its old value though both hash
    // alike.
    friend bool operator==(const Proof &, const Proof &) = default;
};

// Proofs with one id hash alike, whatever else differs.
size_t qHash(const Proof &proof, size_t seed = 0) noexcept;

// A status code with the label the filter list shows; equality needs both the code and the label
// to match.
struct ProofStatus
{
    qint64 id = 0;
    QString name;

    static void describe(auto &self, auto &fields)
    {
        fields("id", self.id);
        fields("name", self.name);
    }

    friend bool operator==(const ProofStatus &, const ProofStatus &) = default;
};

size_t qHash(const ProofStatus &status, size_t seed = 0) noexcept;

// The statuses the dashboard offers as filters. Its labels differ from statusName() on purpose.
const QList<ProofStatus> &proofStatuses();

// A file's id and name; two details with one id hash alike whatever their names.
struct FileDetails
{
    QString id;
    QString name;

    static void describe(auto &self, auto &fields)
    {
        fields("id", self.id);
        fields("name", self.name);
    }

    friend bool operator==(const FileDetails &, const FileDetails &) = default;
};

size_t qHash(const FileDetails &details, size_t seed = 0) noexcept;

// The dashboard's sort orders; the raw text is also the menu text.
enum class ProofOrderingEnum { priority, creation, due, name, nComments, nVersions, status };

// allCases() returns this order and fromRawValue() searches it, taking the first match, so the
// texts must stay distinct. qHash hashes the text, so changing a text changes its case's hash.
constexpr auto rawValues(ProofOrderingEnum)
{
    using E = ProofOrderingEnum;
    return std::to_array<RawCase<E>>({
        {E::priority, u"Priority (default)"},
        {E::creation, u"Creation date"},
        {E::due, u"Due date"},
        {E::name, u"Name"},
        {E::nComments, u"No. of comments"},
        {E::nVersions, u"No. of versions"},
        {E::status, u"Status"},
    });
}

} // namespace Halvane
