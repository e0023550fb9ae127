#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QString>

// A proof's comments made up in bulk, for runs that need thousands of them: `count` records in
// all, each main comment (to-do, one pin, media times rising with its number) followed by
// `replies` replies; every tenth main comment mentions a fixture user. Each record's HTML text is
// `htmlChars` characters long or a little more, with a few letters outside ASCII. Ids are
// "<proof id>-m-<n>" and "<proof id>-m-<n>-r<k>".
struct ManyComments
{
    int count = 0;
    int replies = 0;
    int htmlChars = 0;

    // From {"count", "replies"?, "htmlChars"?}; none (and `error`) when the numbers are out of range.
    static std::optional<ManyComments> fromJson(const QJsonObject &object, QString *error);
    QByteArray json(const QString &proofId) const;
};
