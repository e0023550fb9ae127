#pragma once

#include "Halvane/Extensions/RawValue.h"

#include <QString>
#include <QUrl>

#include <optional>

namespace Halvane {

enum class FileAssignee { proof, attachment, snapshot };

constexpr auto rawValues(FileAssignee)
{
    using E = FileAssignee;
    return std::to_array<RawCase<E>>({
        {E::proof, u"proof"},
        {E::attachment, u"attachment"},
        {E::snapshot, u"snapshot"},
    });
}

enum class FileStatus { created, ok, uploading, queued, ripping, error };

constexpr auto rawValues(FileStatus)
{
    using E = FileStatus;
    return std::to_array<RawCase<E>>({
        {E::created, u"Created"},
        {E::ok, u"OK"},
        {E::uploading, u"Uploading"},
        {E::queued, u"Queued"},
        {E::ripping, u"Ripping"},
        {E::error, u"Error"},
    });
}

// A file stored at the service. Two files are the same file when their ids are.
struct QVFile
{
    QString id;
    std::optional<QString> assignedTo;
    FileAssignee assignedType = FileAssignee::proof;
    std::optional<bool> downloadable;
    std::optional<QString> importUrl;
    std::optional<QString> message;
    std::optional<QString> name; // with its extension
    std::optional<qint64> size;
    FileStatus status = FileStatus::created;

    static void describe(auto &self, auto &fields)
    {
        fields("id", self.id);
        fields("assignedTo", self.assignedTo);
        fields("assignedType", self.assignedType);
        fields("downloadable", self.downloadable);
        fields("importUrl", self.importUrl);
        fields("message", self.message);
        fields("name", self.name);
        fields("size", self.size);
        fields("status", self.status);
    }

    friend bool operator==(const QVFile &lhs, const QVFile &rhs) { return lhs.id == rhs.id; }
};

size_t qHash(const QVFile &file, size_t seed = 0) noexcept;

// One row of the attachments list. Rows are shared by reference (hold them in a shared pointer), so
// every holder sees the same check mark.
class FileItem
{
public:
    explicit FileItem(const QVFile &file) : file(file) {}
    FileItem(const FileItem &) = delete;
    FileItem &operator=(const FileItem &) = delete;
    virtual ~FileItem() = default;

    // Computed from `file` at each access; the name as it may be shown (visibleFileName()).
    virtual QString id() const;
    virtual QString fileExtention() const; // the name's extension in upper case
    virtual QString fileName() const;      // the name without its extension

    QVFile file;
    bool checked = false;

    friend bool operator==(const FileItem &lhs, const FileItem &rhs) { return lhs.id() == rhs.id(); }
};

// A local file the reply composer has picked to attach.
struct AttachmentToUpload
{
    QString id; // the composer's own counter, as decimal text
    QString name;
    QUrl path; // a file URL

    friend bool operator==(const AttachmentToUpload &, const AttachmentToUpload &) = default;
};

size_t qHash(const AttachmentToUpload &attachment, size_t seed = 0) noexcept;

// A user mentioned in a comment, tied to that comment.
struct MentionedUser
{
    QString id;
    QString email;
    QString commentId;

    static void describe(auto &self, auto &fields)
    {
        fields("id", self.id);
        fields("email", self.email);
        fields("commentId", self.commentId);
    }

    friend bool operator==(const MentionedUser &, const MentionedUser &) = default;
};

size_t qHash(const MentionedUser &user, size_t seed = 0) noexcept;

// A user as getUser returns it.
struct SpecialUser
{
    QString id;
    QString name;
    bool hasActivated = false;
    bool hasAvatar = false;
    bool hasRegistered = false;
    QString teamId;
    QString email;

    static void describe(auto &self, auto &fields)
    {
        fields("id", self.id);
        fields("name", self.name);
        fields("hasActivated", self.hasActivated);
        fields("hasAvatar", self.hasAvatar);
        fields("hasRegistered", self.hasRegistered);
        fields("teamId", self.teamId);
        fields("email", self.email);
    }

    friend bool operator==(const SpecialUser &, const SpecialUser &) = default;
};

} // namespace Halvane
