#pragma once

#include "Halvane/Models/CommentFiles.h"

#include <QList>
#include <QString>

// Rewrites a comment's HTML for display: each mention becomes a highlighted anchor that mails the
// mentioned user (when `mentionedUsers` knows the user's e-mail), and each web link is recoloured
// and forced to https.
QString htmlRestyling(const QString &htmlString, const QList<Halvane::MentionedUser> &mentionedUsers);

// Drops what must never reach the rich-text renderer from service HTML: scripts, styles, frames,
// objects, embeds and images (nothing in a comment may load or run anything).
QString withoutActiveContent(const QString &html);

// Whether a link in a comment may be opened: http, https and mailto only.
bool isOpenableCommentLink(const QUrl &url);
