/*
 * Applies the upload rule: the proof's status must be 50 or 60 and the user must be among its
 * editors or owners, with the panel's readiness as a further condition.
 */
#include "WorkflowExtension/Components/UploadNewVersion.h"

bool canUploadNewVersion(const Halvane::Proof &proof, const std::optional<QString> &userId)
{
    if (proof.status != 50 && proof.status != 60)
        return false;
    // With no user id the answer is false, whatever the lists hold.
    return userId && (proof.editorUserIds.contains(*userId) || proof.ownerUserIds.contains(*userId));
}

bool uploadNewVersionEnabled(bool isReady, const Halvane::Proof &proof, const std::optional<QString> &userId)
{
    return isReady && canUploadNewVersion(proof, userId);
}
