/*
 * Gives a proof's numeric status a label and hashes proofs, statuses and file details by id. It
 * also holds the dashboard's fixed list of filter statuses, which the first call builds once.
 */
#include "Halvane/Models/Proof.h"

#include <QHashFunctions>

namespace Halvane {

QString Proof::statusName() const
{
    // Codes 10 and 30 share one label. Any code not listed here, negative ones included, reads
    // "Unknown".
    switch (status) {
    case 0:
        return QStringLiteral("Not started");
    case 10:
    case 30:
        return QStringLiteral("In proofing");
    case 50:
        return QStringLiteral("To-dos requested");
    case 60:
        return QStringLiteral("Awaiting new version");
    case 66:
        return QStringLiteral("Has new version");
    case 70:
        return QStringLiteral("Approved");
    case 100:
        return QStringLiteral("Archived");
    default:
        return QStringLiteral("Unknown");
    }
}

size_t qHash(const Proof &proof, size_t seed) noexcept
{
    return ::qHash(proof.id, seed);
}

size_t qHash(const ProofStatus &status, size_t seed) noexcept
{
    return ::qHash(status.id, seed);
}

size_t qHash(const FileDetails &details, size_t seed) noexcept
{
    return ::qHash(details.id, seed);
}

const QList<ProofStatus> &proofStatuses()
{
    // A function-local static is built once, on the first call, and every caller gets a reference
    // to this same list. It offers codes 66, 70 and 100 to no filter.
    static const QList<ProofStatus> statuses{
        {0, QStringLiteral("New")},
        {10, QStringLiteral("In proofing")},
        {30, QStringLiteral("With gatekeeper or approver")},
        {50, QStringLiteral("To-dos requested")},
        {60, QStringLiteral("Awaiting new version")},
    };
    return statuses;
}

} // namespace Halvane
