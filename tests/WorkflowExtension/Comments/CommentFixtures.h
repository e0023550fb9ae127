#pragma once

// Small comment records for the comments panel's tests: only the fields a rule reads are set.

#include "Halvane/Models/CommentEnvelope.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace CommentFixtures {

using Halvane::CommentEnvelope;
using Halvane::CommentGroup;
using Halvane::CommentState;

// A main comment, or a reply when `parent` is given; the author is "<id>@example.com" by default.
inline CommentEnvelope comment(const QString &id, const std::optional<QString> &parent = std::nullopt)
{
    CommentEnvelope c;
    c.id = id;
    c.parentCommentId = parent;
    c.user = {QStringLiteral("u-") + id, id + QStringLiteral("@example.com")};
    c.text = QStringLiteral("text of ") + id;
    c.htmlText = QStringLiteral("<p>") + c.text + QStringLiteral("</p>");
    return c;
}

// The same comment changed by `change`.
template <class Change>
CommentEnvelope with(CommentEnvelope c, Change change)
{
    change(c);
    return c;
}

inline CommentGroup group(const CommentEnvelope &main, const QList<CommentEnvelope> &replies = {})
{
    return CommentGroup{main, replies};
}

// "c1[r1,r2] c2[]": each group's main id and its replies' ids, to compare whole lists at a glance.
inline QString describe(const QList<CommentGroup> &groups)
{
    QStringList parts;
    for (const CommentGroup &g : groups) {
        QStringList replies;
        for (const CommentEnvelope &r : g.replies)
            replies.append(r.id);
        parts.append(g.mainComment.id + u'[' + replies.join(u',') + u']');
    }
    return parts.join(u' ');
}

// Just the main ids, in order.
inline QString ids(const QList<CommentGroup> &groups)
{
    QStringList parts;
    for (const CommentGroup &g : groups)
        parts.append(g.mainComment.id);
    return parts.join(u' ');
}

} // namespace CommentFixtures
