#pragma once

#include "Platform/Bundle.h"

class QNetworkAccessManager;

namespace Platform {
class AccessibilityTrust;
class DistributedNotificationCenter;
class HostAutomation;
class SettingsStore;
class Workspace;
} // namespace Platform

// What the container program and its halves of the shared controllers work with outside
// themselves: the program passes the real ones, tests their stand-ins.
struct ContainerServices
{
    Platform::Bundle bundle;
    Platform::HostAutomation &automation;
    const Platform::AccessibilityTrust &trust;
    Platform::Workspace &workspace;
    Platform::SettingsStore &standardDefaults;
    Platform::SettingsStore &appGroupDefaults;
    Platform::DistributedNotificationCenter &notifications;
    QNetworkAccessManager &network;
    QString downloadsFolder; // empty when the desktop names none
};
