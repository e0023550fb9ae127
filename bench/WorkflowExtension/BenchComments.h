#pragma once

// The comments the comments benchmarks load: two in five are main comments, every other one with
// three replies; every fifth mentions someone, every sixth has an attachment, every eleventh is
// private, and every comment has two pins.

#include "Support/FakeProofService.h"

#include "Halvane/Models/CommentEnvelope.h"
#include "Halvane/Models/CommentFiles.h"

#include <QList>
#include <QString>

#include <optional>

namespace BenchComments {

using Halvane::CommentEnvelope;
using Halvane::CommentState;
using Halvane::Pin;
using Halvane::QVFile;

inline const QString proofId = QStringLiteral("proof-bench");

inline QList<CommentEnvelope> makeComments(int total)
{
    QList<CommentEnvelope> list;
    list.reserve(total);
    const auto make = [&list](int i, std::optional<QString> parent) {
        CommentEnvelope c;
        c.id = QStringLiteral("comment-%1").arg(i);
        c.proofId = proofId;
        c.parentCommentId = std::move(parent);
        c.user = {QStringLiteral("user-%1").arg(i % 20), QStringLiteral("Reviewer%1@example.com").arg(i % 20)};
        c.text = QStringLiteral("Fix the colour here, please look at frame %1 before the next cut").arg(i);
        c.htmlText = QStringLiteral("<p>%1</p>").arg(c.text);
        if (i % 5 == 0)
            c.htmlText += QStringLiteral(R"(<span data-mention-user-id="user-%1">@R</span>)").arg(i % 7);
        c.state = CommentState(i % 3);
        c.isPrivate = i % 11 == 0;
        c.agreeCount = i % 4 == 0;
        if (i % 6 == 0)
            c.attachments.append(QVFile{});
        c.pins = {Pin{.time = (i * 37) % 600 + 0.5}, Pin{.time = std::nullopt}};
        c.createdDate = QStringLiteral("2024-03-%1T%2:00:00.000Z")
                            .arg(1 + i % 28, 2, 10, QChar(u'0'))
                            .arg(i % 24, 2, 10, QChar(u'0'));
        list.append(c);
    };
    for (int i = 0; list.size() < total; ++i) {
        make(i, std::nullopt);
        if (i % 2 == 0)
            for (int r = 0; r < 3 && list.size() < total; ++r)
                make(1'000'000 + i * 3 + r, QStringLiteral("comment-%1").arg(i));
    }
    return list;
}

// A fake service that holds the bench proof with `total` comments and seven mentioned users; its
// answer with the comments waits until the benchmark releases it, so the clock starts there.
inline void serveComments(FakeProofService &service, int total)
{
    service.comments = makeComments(total);
    Halvane::Proof proof;
    proof.id = proofId;
    proof.name = QStringLiteral("Spot");
    proof.fileCategory = QStringLiteral("video");
    service.proofs = {proof};
    for (int u = 0; u < 7; ++u)
        service.users.append(Halvane::SpecialUser{.id = QStringLiteral("user-%1").arg(u),
                                                  .email = QStringLiteral("user-%1@example.com").arg(u)});
    service.setMode(QStringLiteral("loadProofComments"), FakeProofService::Mode::Hold);
}

} // namespace BenchComments
