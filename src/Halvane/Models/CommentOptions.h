#pragma once

#include "Halvane/Extensions/RawValue.h"

#include <QList>
#include <QString>

namespace Halvane {

// The comments panel's filters; the raw text is the menu text.
enum class CommentFilterOptionEnum { attachments, mentions, commentedBy, replies, privateComments, imported, agrees };

constexpr auto rawValues(CommentFilterOptionEnum)
{
    using E = CommentFilterOptionEnum;
    return std::to_array<RawCase<E>>({
        {E::attachments, u"Attachments"},
        {E::mentions, u"Mentions"},
        {E::commentedBy, u"Commented by"},
        {E::replies, u"Replies"},
        {E::privateComments, u"Private comments"},
        {E::imported, u"Imported comments"},
        {E::agrees, u"Agrees"},
    });
}

// One filter as the panel keeps it.
struct CommentFilterOption
{
    explicit CommentFilterOption(CommentFilterOptionEnum id) : id(id), name(rawValue(id)) {}

    CommentFilterOptionEnum id;
    QString name; // taken from `id` once; a later change of `id` leaves it
    bool selected = false;
    bool isDisabled = false;
    QList<QString> commentUsersSelected;   // authors' e-mail addresses chosen under "Commented by"
    QList<QString> mentionedUsersSelected; // mentioned users' addresses chosen under "Mentions"

    friend bool operator==(const CommentFilterOption &, const CommentFilterOption &) = default;
};

size_t qHash(const CommentFilterOption &option, size_t seed = 0) noexcept;

// The comments panel's orders; the raw text is the menu text.
enum class CommentOrderingEnum { commentedBy, date, latestReply, timecode };

constexpr auto rawValues(CommentOrderingEnum)
{
    using E = CommentOrderingEnum;
    return std::to_array<RawCase<E>>({
        {E::commentedBy, u"Commented by"},
        {E::date, u"Date"},
        {E::latestReply, u"Latest reply"},
        {E::timecode, u"Timecode (default)"},
    });
}

// The panel's current order.
struct CommentOrderOption
{
    explicit CommentOrderOption(CommentOrderingEnum id) : id(id) {}

    CommentOrderingEnum id;
    bool reverseOrder = false;

    QString name() const { return rawValue(id); }

    friend bool operator==(const CommentOrderOption &, const CommentOrderOption &) = default;
};

// A comment's to-do state, as the service codes it.
enum class CommentState { unmarked, todo, done };

constexpr auto rawValues(CommentState)
{
    using E = CommentState;
    return std::to_array<RawCase<E>>({
        {E::unmarked, u"unmarked"},
        {E::todo, u"todo"},
        {E::done, u"done"},
    });
}

} // namespace Halvane
