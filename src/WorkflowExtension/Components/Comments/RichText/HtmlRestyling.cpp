/*
 * Rewrites a comment's HTML in two passes, and separately vets clicked links. htmlRestyling first
 * turns each mention span into a styled anchor, with a mailto address looked up by the span's user
 * id. It then rewrites the opening of each double-quoted web link into a recoloured https anchor.
 * Mention anchors start with href="mailto: or with style, which the link pattern cannot match, so
 * the second pass leaves them alone.
 */
#include "WorkflowExtension/Components/Comments/RichText/HtmlRestyling.h"

#include <QRegularExpression>

#include <algorithm>
#include <QUrl>

namespace {

const QString mentionOpeningBeforeAddress = QStringLiteral(R"(<a href="mailto:)");
const QString mentionOpeningAfterAddress =
    QStringLiteral(R"(" style="background-color: rgba(19,139,59,.5); text-decoration: none; color: #EEEEEE")");
const QString mentionOpeningWithoutAddress =
    QStringLiteral(R"(<a style="background-color: rgba(19,139,59,.5); text-decoration: none; color: #EEEEEE")");

const QRegularExpression &mentionPattern()
{
    // The lazy content ends at the first </span>, and '.' does not cross a line break, so a
    // mention whose text holds one stays a span.
    static const QRegularExpression pattern(QStringLiteral(R"re(<span\s+data-mention-user-id="([^"]+)">(.*?)</span>)re"));
    return pattern;
}

const QRegularExpression &userIdPattern()
{
    static const QRegularExpression pattern(QStringLiteral(R"re(data-mention-user-id="([^"]+)")re"));
    return pattern;
}

const QRegularExpression &linkPattern()
{
    static const QRegularExpression pattern(QStringLiteral(
        R"re(<a href="((https?:\/\/)?(www\.)?([a-zA-Z0-9-]+\.[a-zA-Z])([-a-zA-Z0-9()@:%_\+.~#?&//=]*))")re"));
    return pattern;
}

QString emailOf(const QString &userId, const QList<Halvane::MentionedUser> &mentionedUsers)
{
    for (const auto &user : mentionedUsers) {
        if (user.id == userId)
            return user.email;
    }
    return {};
}

QString mentionOpening(const QString &mention, const QList<Halvane::MentionedUser> &mentionedUsers)
{
    const auto idMatch = userIdPattern().match(mention);
    const QString email = idMatch.hasMatch() ? emailOf(idMatch.captured(1), mentionedUsers) : QString();
    // An unknown id, a span without an id, or a user with no e-mail all give an anchor with no
    // href.
    if (email.isEmpty())
        return mentionOpeningWithoutAddress;
    // The address sits inside a quoted attribute: an e-mail from the service must not be able to
    // close it and add markup of its own.
    return mentionOpeningBeforeAddress + email.toHtmlEscaped() + mentionOpeningAfterAddress;
}

} // namespace

QString htmlRestyling(const QString &htmlString, const QList<Halvane::MentionedUser> &mentionedUsers)
{
    QString result = htmlString;

    // All matches are taken from the untouched input before any edit, since the loop below changes
    // the length of result.
    QList<QRegularExpressionMatch> mentions;
    for (auto it = mentionPattern().globalMatch(htmlString); it.hasNext();)
        mentions.append(it.next());

    // Last to first, so the earlier matches' positions in the original stay valid in the result.
    for (auto match = mentions.crbegin(); match != mentions.crend(); ++match) {
        QString mention = match->captured(0);
        const QString opening = mentionOpening(mention, mentionedUsers);
        mention.replace(QLatin1String("<span"), opening);
        mention.replace(QLatin1String("</span>"), QLatin1String("</a>"));
        result.replace(match->capturedStart(0), match->capturedLength(0), mention);
    }

    QString linked;
    linked.reserve(result.size());
    qsizetype copied = 0;
    for (auto it = linkPattern().globalMatch(result); it.hasNext();) {
        const auto link = it.next();
        linked += QStringView(result).mid(copied, link.capturedStart(0) - copied);
        linked += QLatin1String(R"(<a style="color: #138b3b; text-decoration: none" href="https://)");
        linked += link.captured(3);
        linked += link.captured(4);
        linked += link.captured(5);
        linked += QLatin1Char('"');
        copied = link.capturedEnd(0);
    }
    linked += QStringView(result).mid(copied);
    return linked;
}

std::optional<QUrl> openableCommentLink(const QUrl &url)
{
    if (!url.isValid())
        return std::nullopt;
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https"))
        return url;
    if (scheme != QLatin1String("mailto"))
        return std::nullopt;
    // The address runs to the first character that cannot be part of a plain address: a mail
    // program reads what follows as headers, further recipients or files to attach.
    const QString path = url.path(QUrl::FullyDecoded);
    const auto end = std::find_if(path.cbegin(), path.cend(), [](QChar c) {
        return c.isSpace() || c.category() == QChar::Other_Control || QStringView(u"?&,;%<>\"\\").contains(c);
    });
    const QString address = path.left(end - path.cbegin());
    if (address.isEmpty())
        return std::nullopt;
    // A new URL keeps only scheme and path, so any query or fragment of the clicked link is left
    // behind.
    QUrl mail;
    mail.setScheme(QStringLiteral("mailto"));
    mail.setPath(address);
    return mail;
}
