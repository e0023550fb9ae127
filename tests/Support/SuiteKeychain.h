#pragma once

// The suite's keychain item as the extension finds it at the next opening of its panel: a session
// stored (signed in) or none (signed out). Waits until the keychain has done it.

#include "Platform/Deployment.h"
#include "Platform/SecretServiceKeychain.h"
#include "Platform/SettingsStore.h"

#include <QByteArray>

// Stores `session` (Session JSON), or removes the item when it is empty. The record of the last
// sign-in or sign-out goes too: the item alone decides.
inline void storeSuiteSession(const QByteArray &session)
{
    Platform::appGroupSettings().remove(QStringLiteral("signedInSession"));
    Platform::SecretServiceKeychain keychain(Platform::Deployment::keychainAccessGroup());
    if (session.isEmpty())
        keychain.deleteItem(Platform::Deployment::keychainKey());
    else
        keychain.writeData(session, Platform::Deployment::keychainKey());
    Platform::SecretServiceKeychain::waitForPendingJobs();
}
