#pragma once

#include "Halvane/Models/Proof.h"

#include <QString>

#include <optional>

// The one rule behind every "Upload new version" button (proof tile and proof details card): the
// proof waits for a new version (status 50 or 60) and the signed-in user edits or owns it. Nobody
// signed in (`userId` none) is neither.
bool canUploadNewVersion(const Halvane::Proof &proof, const std::optional<QString> &userId);

// The button is enabled only once the panel is ready and the rule holds.
bool uploadNewVersionEnabled(bool isReady, const Halvane::Proof &proof, const std::optional<QString> &userId);
