// Proofs of the folders, one proof, one workflow.

#include "Halvane/Models/Proof.h"
#include "Halvane/Models/Workflow.h"
#include "Halvane/Operations/OperationSupport.h"

#include <algorithm>

namespace Halvane {

using namespace operations;

namespace {

// Shared by both list queries: a missing or undecodable result fails with an "SDKClient" error
// whose message is "Invalid proofs", and every failure is printed, since printsFailures keeps its
// default.
const QueryRules proofLists{QStringLiteral("Invalid proofs")};

// Keeps only proofs whose fileCategory is exactly "video"; the list comes by value, so removeIf
// works on the moved-in copy. For example, categories video, image, video leave two proofs.
QList<Proof> videoProofs(QList<Proof> proofs)
{
    proofs.removeIf([](const Proof &proof) { return proof.fileCategory != u"video"; });
    return proofs;
}

} // namespace

void SDKClient::fetchProofsInFolder(int folder, Callback<const QList<Proof> &> completion, Failure failure)
{
    static const QStringList bodies{QStringLiteral("return inbox();"), QStringLiteral("return outbox();"),
                                    QStringLiteral("return sent();")};
    // An index outside 0 to 2 returns at once, so neither completion nor failure is ever called.
    if (folder < 0 || folder >= bodies.size())
        return;
    query<QList<Proof>>(
        *this, bodies.at(folder), {}, proofLists,
        [completion = std::move(completion)](QList<Proof> &&proofs) {
            // Called in a later turn through query, and only if not cancelled.
            if (completion)
                completion(videoProofs(std::move(proofs)));
        },
        std::move(failure));
}

void SDKClient::loadAllProofs(Callback<const QList<QList<Proof>> &> completion, Failure failure)
{
    query<QList<QList<Proof>>>(
        *this, QStringLiteral("return loadAllProofs();"), {}, proofLists,
        [completion = std::move(completion), failure](QList<QList<Proof>> &&lists) {
            // One list per folder is expected; fewer than three is printed and handed to failure
            // directly, since this callback already runs in a later turn. This is why failure is
            // copied into the lambda and not moved into query.
            if (lists.size() < 3) {
                Platform::printLine(QStringLiteral("Error: ") + proofLists.invalidResult);
                if (failure)
                    failure(Error::sdkClient(proofLists.invalidResult));
                return;
            }
            // The counts are printed before the lists are narrowed to videos, so they include
            // every category.
            Platform::printLine(QStringLiteral("Proofs: %1 - %2 - %3")
                                    .arg(lists.at(0).size())
                                    .arg(lists.at(1).size())
                                    .arg(lists.at(2).size()));
            for (QList<Proof> &list : lists)
                list = videoProofs(std::move(list));
            if (completion)
                completion(lists);
        },
        failure);
}

void SDKClient::loadProof(const QString &proofId, Callback<const Proof &> completion, Failure failure)
{
    query<Proof>(*this, QStringLiteral("return loadProof(proofId);"), {{QStringLiteral("proofId"), proofId}},
                 {QStringLiteral("Invalid proofId")}, std::move(completion), std::move(failure));
}

void SDKClient::loadWorkflow(const QString &workflowId, Callback<const Workflow &> completion, Failure failure)
{
    query<Workflow>(*this, QStringLiteral("return loadWorkflow(workflowId);"),
                    {{QStringLiteral("workflowId"), workflowId}}, {QStringLiteral("Invalid workflowId")},
                    std::move(completion), std::move(failure));
}

} // namespace Halvane
