// Decodes the bridge's largest results into records and compares the time with a bare
// QJsonDocument::fromJson of the same text; figures without a goal, through BenchReport.h. Run by
// hand: bench_recorddecoding [rounds]

#include "BenchReport.h"

#include "Halvane/Extensions/JSON.h"
#include "Halvane/Models/CommentEnvelope.h"
#include "Halvane/Models/Proof.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QString>

#include <algorithm>
#include <vector>

using namespace Halvane;

namespace {

// Builds a JSON array of `count` proof objects, with "[]" for a count of 0. Fields vary with i, so
// the decoder meets both isOverdue values, five versions, a workflowId in two of every three
// (absent when i % 3 == 0) and an unknown "extra" object.
QByteArray proofsText(int count)
{
    QByteArray out = "[";
    for (int i = 0; i < count; ++i) {
        // The comma goes before every object except the first, so the array never ends in a
        // trailing comma.
        if (i)
            out += ',';
        const QByteArray n = QByteArray::number(i);
        out += R"({"id":"proof-)" + n + R"(","name":"Spot )" + n + R"( final cut","status":)"
               + QByteArray::number((i % 6) * 10) + R"(,"fileExtension":"mov","fileCategory":"video",)"
               + R"("fileId":"file-)" + n + R"(","isOverdue":)" + (i % 7 ? "false" : "true")
               + R"(,"commentCount":)" + QByteArray::number(i % 40)
               + R"(,"dueDate":"2024-03-05T14:07:09.042Z","createdDate":"2024-02-01T09:00:00.000Z",)"
               + R"("canHavePrivateComments":true,"teamId":"team-1","canAddCommentReplies":true,"version":")"
               + QByteArray::number(i % 5 + 1) + R"(","messageToEditor":"Please tighten the second act",)"
               + (i % 3 ? R"("workflowId":"wf-)" + n + R"(",)" : QByteArray())
               + R"("canDownload":true,"editorUserIds":["user-1","user-2"],"ownerUserIds":["user-3"],)"
               + R"("thumbnailUrl":"https://example.invalid/t/)" + n + R"(.png","extra":{"a":1}})";
    }
    return out + ']';
}

QByteArray commentsText(int count)
{
    QByteArray out = "[";
    for (int i = 0; i < count; ++i) {
        if (i)
            out += ',';
        const QByteArray n = QByteArray::number(i);
        const bool reply = i % 4 != 0;
        out += R"({"id":"comment-)" + n + R"(","proofId":"proof-1","pins":[{"x":0.25,"y":0.5,"time":)"
               + QByteArray::number(i * 1.5) + R"(,"duration":2.5},{"x":0.1,"y":0.2,"x2":0.3,"y2":0.4,"time":)"
               + QByteArray::number(i) + R"(}],)" + (i % 2 ? R"("pin":{"time":3},)" : QByteArray())
               + R"("user":{"id":"user-)" + QByteArray::number(i % 9) + R"(","email":"reviewer)"
               + QByteArray::number(i % 9) + R"(@example.com"},)"
               + R"("comment$":"c","envelope":"e","attachments":[)"
               + (i % 3 == 0 ? R"({"id":"att-)" + n + R"(","assignedType":"attachment","downloadable":true,)"
                                   R"("name":"frame )" + n + R"(.png","size":123456,"status":"OK"},)"
                                   R"({"id":"att2-)" + n + R"(","assignedType":"attachment","status":"Queued"})"
                             : QByteArray())
               + R"(],"agreeCount":)" + QByteArray::number(i % 3) + R"(,"pageNumber":1,"mediaTime":)"
               + QByteArray::number(i * 1.5) + R"(,"mediaDuration":2.5,"createdDate":"2024-03-05T14:07:09.042Z",)"
               + R"("metadata":{"source":"web","frame":)" + n
               + R"(,"ratio":0.75,"flag":true,"box":{"w":1920,"h":1080},"marks":[{"t":1},{"t":2.5}]},)"
               + R"("sourceMetadata":{},"state":")" + (i % 2 ? "todo" : "done") + R"(","isPrivate":false,)"
               + R"("raw":"<p>Fix the colour here</p>","tokens":{"mention":{"id":"user-2"}},)"
               + R"("text":"Fix the colour here, please look at frame )" + n
               + R"(","htmlText":"<p>Fix the colour here, please look at frame )" + n + R"(</p>",)"
               + (reply ? R"("parentCommentId":"comment-)" + QByteArray::number(i - i % 4) + R"(",)" : QByteArray())
               + R"("updatedDate":"2024-03-05T14:07:09.042Z","commentNumber":)" + n + "}";
    }
    return out + ']';
}

// Takes its argument by value, so sorting leaves the caller's samples in their order. For an even
// count it returns the upper middle value: four values give index 2. It needs at least one value,
// which main ensures by keeping rounds at 1 or more.
double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

template <class T>
void compare(Bench::Report &report, const char *label, const QByteArray &text, int rounds)
{
    // The decoder is built once, outside the loop, so its construction is not part of any typed
    // timing.
    const JsonDecoder bridge(DateCoding::Iso8601Full);
    std::vector<double> parse, parseAndFree, typed;
    qsizetype items = 0;
    for (int round = 0; round < rounds; ++round) {
        QElapsedTimer timer;
        timer.start();
        // The document sits in an optional so reset() can free it while the timer still runs; the
        // later reading then includes the cost of freeing.
        auto document = std::make_optional(QJsonDocument::fromJson(text));
        parse.push_back(double(timer.nsecsElapsed()) / 1e6);
        // The bare parse's element count is what the typed decode must match below.
        items = document->array().size();
        document.reset();
        parseAndFree.push_back(double(timer.nsecsElapsed()) / 1e6);

        timer.restart();
        const auto decoded = bridge.decode<QList<T>>(text);
        typed.push_back(double(timer.nsecsElapsed()) / 1e6);
        // A failed or short decode reports the label as unmeasured and returns, so the samples of
        // earlier rounds are never reported.
        if (!decoded || decoded.value->size() != items)
            return report.unmeasured(QLatin1StringView(label),
                                     QStringLiteral("decoding failed: ") + decoded.error.description());
    }
    // Each ratio is the typed median divided by a bare one: 6 ms against 2 ms gives 3.00.
    const double p = median(parse), pf = median(parseAndFree), t = median(typed);
    report.reference(QLatin1StringView(label),
                     QStringLiteral("%1 MB, bare parse %2 ms, typed decode %3 ms, ratio %4 (parse and freeing the "
                                    "document %5 ms, ratio %6; median of %7)")
                         .arg(double(text.size()) / 1e6, 0, 'f', 2)
                         .arg(p, 0, 'f', 2)
                         .arg(t, 0, 'f', 2)
                         .arg(t / p, 0, 'f', 2)
                         .arg(pf, 0, 'f', 2)
                         .arg(t / pf, 0, 'f', 2)
                         .arg(rounds));
}

} // namespace

int main(int argc, char **argv)
{
    // atoi gives 0 for text that is not a number, and max lifts that to one round; with no
    // argument there are 15 rounds.
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 15;
    Bench::Report report;
    compare<Proof>(report, "2000 proofs", proofsText(2000), rounds);
    compare<CommentEnvelope>(report, "5000 comments", commentsText(5000), rounds);
    // The report's finish() result becomes the process's exit status.
    return report.finish();
}
