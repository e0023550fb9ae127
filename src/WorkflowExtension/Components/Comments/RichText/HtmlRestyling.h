#pragma once

#include "Halvane/Models/CommentFiles.h"

#include <QList>
#include <QString>
#include <QUrl>

#include <optional>

// Rewrites a comment's HTML for display: each mention becomes a highlighted anchor that mails the
// mentioned user (when `mentionedUsers` knows the user's e-mail), and each web link is recoloured
// and forced to https.
QString htmlRestyling(const QString &htmlString, const QList<Halvane::MentionedUser> &mentionedUsers);

// What a click on a link in a comment opens: http and https addresses as they are, a mailto
// address with its address only (no headers, no body, no attachments, no second address); nothing
// for any other link.
std::optional<QUrl> openableCommentLink(const QUrl &url);
