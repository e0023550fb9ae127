/*
 * Generates a large JSON array of comment records as raw bytes, concatenated by hand rather than
 * built through QJsonDocument, from settings that fromJson reads and checks. json walks the main
 * comments in order, writes each one followed by up to `replies` replies, and stops once `count`
 * records are out. sentence and html supply the text fields.
 */
#include "ManyComments.h"

#include <QJsonValue>

#include <optional>

namespace {

// Both uses index this list modulo 5, matching its five entries.
const char *const mentioned[] = {"u-alice", "u-bruno", "u-chen", "u-dana", "u-eli"};

// JSON text of a string whose characters need no escaping but the quotes this file writes as \".
QByteArray sentence(int i)
{
    return QByteArray("Frame ") + QByteArray::number(i)
           + ": Zo\xc3\xab thinks the grade drifts warm here \xe2\x80\x94 please hold the title two beats longer";
}

QByteArray html(int i, int chars, bool mention)
{
    QByteArray text = "<p>" + sentence(i) + "</p>";
    if (mention)
        text += "<p><span class=\\\"mention\\\" data-mention-user-id=\\\"" + QByteArray(mentioned[(i / 10) % 5])
                + "\\\">@Reviewer</span> can you check?</p>";
    // Whole paragraphs are added until the length is reached, so the text can overrun htmlChars by
    // up to one paragraph; with htmlChars 0 only the first sentence and any mention are written.
    while (text.size() < chars)
        text += "<p>Shot " + QByteArray::number(text.size()) + " <b>looks</b> <i>fine</i> except the "
                "<a href=\\\"https://example.com/notes\\\">noted</a> flicker near the edge.</p>";
    return text;
}

} // namespace

std::optional<ManyComments> ManyComments::fromJson(const QJsonObject &object, QString *error)
{
    ManyComments made;
    // A missing count reads as -1 and fails the range check, so count is required, while the other
    // two default to 0.
    made.count = object.value(u"count").toInt(-1);
    made.replies = object.value(u"replies").toInt(0);
    made.htmlChars = object.value(u"htmlChars").toInt(0);
    if (made.count < 0 || made.count > 200'000 || made.replies < 0 || made.replies > 100 || made.htmlChars < 0
        || made.htmlChars > 100'000) {
        *error = QStringLiteral("expected {\"count\": 0-200000, \"replies\"?: 0-100, \"htmlChars\"?: 0-100000}");
        return std::nullopt;
    }
    return made;
}

QByteArray ManyComments::json(const QString &proofId) const
{
    const QByteArray proof = proofId.toUtf8();
    QByteArray out;
    // Reserves about 900 bytes of fixed fields per record plus its HTML, so an output of many
    // megabytes is not regrown repeatedly.
    out.reserve(qsizetype(count) * (htmlChars + 900) + 2);
    out += '[';
    int written = 0;
    for (int main = 0; written < count; ++main) {
        const QByteArray mainId = proof + "-m-" + QByteArray::number(main);
        // r = -1 is the main comment itself; the written < count test can stop inside a thread, so
        // with count 5 and replies 2 the output is m-0, its two replies, m-1 and one reply.
        for (int r = -1; r < replies && written < count; ++r, ++written) {
            const bool isMain = r < 0;
            const int n = written;
            const QByteArray id = isMain ? mainId : mainId + "-r" + QByteArray::number(r);
            // A main comment and its replies share the media time 10.0 plus the main comment's
            // number, so m-2 and its replies get 12.0.
            const QByteArray time = QByteArray::number(10.0 + main, 'f', 1);
            const QByteArray user = mentioned[n % 5];
            if (written > 0)
                out += ',';
            out += "{\"id\":\"" + id + "\",\"proofId\":\"" + proof + "\",";
            out += isMain ? "\"pins\":[{\"x\":0.5,\"y\":0.5,\"time\":" + time + "}]," : QByteArray("\"pins\":[],");
            out += "\"user\":{\"id\":\"" + user + "\",\"email\":\"" + user.mid(2) + "@northwind.example\"},";
            out += isMain ? "\"envelope\":\"comment\"," : "\"envelope\":\"reply\",";
            out += "\"attachments\":[],\"agreeCount\":0,\"pageNumber\":1,\"mediaTime\":" + time + ',';
            out += "\"createdDate\":\"2024-03-05T14:07:09.042Z\",\"metadata\":{},\"sourceMetadata\":{},";
            out += isMain ? "\"state\":\"todo\"," : "\"state\":\"unmarked\",";
            out += "\"isPrivate\":false,\"comment$\":\"" + sentence(n) + "\",\"raw\":\"" + sentence(n)
                   + "\",\"tokens\":{},\"text\":\"" + sentence(n)
                   + "\",\"htmlText\":\"" + html(n, htmlChars, isMain && main % 10 == 0) + "\",";
            if (!isMain)
                out += "\"parentCommentId\":\"" + mainId + "\",";
            // commentNumber counts all records, main comments and replies together, starting at 1.
            out += "\"commentNumber\":" + QByteArray::number(n + 1) + '}';
        }
    }
    out += ']';
    return out;
}
