/*
 * Value types for comments, their authors, pins and reply groups as the service's script returns
 * them. Each struct's describe() passes every field with its JSON key to a caller-supplied
 * `fields`, in declaration order. Taking `self` as auto lets one listing serve both a const value
 * and a mutable one. Equality is defaulted over every field, while qHash reads fewer fields, so
 * equal values always hash alike but values that hash alike can still differ.
 */
#pragma once

#include "Halvane/Models/CommentFiles.h"
#include "Halvane/Models/CommentOptions.h"
#include "Halvane/Models/JSCodableValue.h"

#include <QList>
#include <QMap>
#include <QString>

#include <optional>

namespace Halvane {

// A marked point or range on the video; the range ends at time + duration (seconds).
struct Pin
{
    std::optional<double> x;
    std::optional<double> y;
    std::optional<double> x2;
    std::optional<double> y2;
    std::optional<double> time;
    std::optional<double> duration;

    static void describe(auto &self, auto &fields)
    {
        fields("x", self.x);
        fields("y", self.y);
        fields("x2", self.x2);
        fields("y2", self.y2);
        fields("time", self.time);
        fields("duration", self.duration);
    }

    // Two pins are equal only when each of the six fields is absent in both, or present in both
    // with equal values.
    friend bool operator==(const Pin &, const Pin &) = default;
};

size_t qHash(const Pin &pin, size_t seed = 0) noexcept;

// A comment's author.
struct CommentUser
{
    QString id;
    QString email;

    static void describe(auto &self, auto &fields)
    {
        fields("id", self.id);
        fields("email", self.email);
    }

    friend bool operator==(const CommentUser &, const CommentUser &) = default;
};

size_t qHash(const CommentUser &user, size_t seed = 0) noexcept;

// One comment or reply as the client script returns it. Dates are kept as the service's text.
struct CommentEnvelope
{
    QString id;
    QString proofId;
    QList<Pin> pins;
    std::optional<Pin> pin;
    CommentUser user;
    QString commentDollar; // JSON key "comment$"
    QString envelope;
    QList<QVFile> attachments;
    qint64 agreeCount = 0;
    qint64 pageNumber = 0;
    std::optional<double> mediaTime; // seconds into the video
    std::optional<double> mediaDuration;
    std::optional<QString> createdDate;
    // QMap keeps its keys sorted, so equality and what is written back do not depend on the order
    // of the keys in the JSON.
    QMap<QString, JSCodableValue> metadata;
    QMap<QString, JSCodableValue> sourceMetadata;
    CommentState state = CommentState::unmarked;
    bool isPrivate = false;
    QString raw;
    QMap<QString, JSCodableValue> tokens;
    QString text;
    QString htmlText;
    std::optional<QString> parentCommentId; // a reply's main comment
    std::optional<QString> updatedDate;
    std::optional<qint64> commentNumber;

    // The key "comment$" is the only one that differs from its field's name. A new field needs a
    // line here with its key, or it is neither read nor written.
    static void describe(auto &self, auto &fields)
    {
        fields("id", self.id);
        fields("proofId", self.proofId);
        fields("pins", self.pins);
        fields("pin", self.pin);
        fields("user", self.user);
        fields("comment$", self.commentDollar);
        fields("envelope", self.envelope);
        fields("attachments", self.attachments);
        fields("agreeCount", self.agreeCount);
        fields("pageNumber", self.pageNumber);
        fields("mediaTime", self.mediaTime);
        fields("mediaDuration", self.mediaDuration);
        fields("createdDate", self.createdDate);
        fields("metadata", self.metadata);
        fields("sourceMetadata", self.sourceMetadata);
        fields("state", self.state);
        fields("isPrivate", self.isPrivate);
        fields("raw", self.raw);
        fields("tokens", self.tokens);
        fields("text", self.text);
        fields("htmlText", self.htmlText);
        fields("parentCommentId", self.parentCommentId);
        fields("updatedDate", self.updatedDate);
        fields("commentNumber", self.commentNumber);
    }

    // Every field is compared, maps and lists included. qHash reads only `id`, so two versions of
    // one comment hash alike but compare unequal.
    friend bool operator==(const CommentEnvelope &, const CommentEnvelope &) = default;
};

size_t qHash(const CommentEnvelope &comment, size_t seed = 0) noexcept;

// A main comment with its replies, in the order they were added.
struct CommentGroup
{
    CommentEnvelope mainComment;
    QList<CommentEnvelope> replies;

    // Replies do not change the group's id; a group is found by its main comment.
    QString id() const { return mainComment.id; }

    // Equal groups need equal main comments and the same replies in the same order.
    friend bool operator==(const CommentGroup &, const CommentGroup &) = default;
};

// Feeds the main comment's id, the number of replies and each reply's id in order, so equal groups
// hash alike.
size_t qHash(const CommentGroup &group, size_t seed = 0) noexcept;

} // namespace Halvane
