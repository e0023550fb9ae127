#pragma once

#include <functional>

namespace Platform {
class DistributedNotificationCenter;
class SettingsStore;
} // namespace Platform

// What the principal controller records of its panel: "extensionOpen" in the app group ("true" when
// shown, "false" when hidden and when released) and "extensionWillClose" to the other programs when
// released, after that write; from then on this process's requests wait until the container that
// heard it has let its name go. Each write opens the app group at that moment; when it cannot be
// opened the write is skipped and the notification still goes out.
class PanelLifecycle
{
public:
    using AppGroupOpener = std::function<Platform::SettingsStore *()>;

    PanelLifecycle(AppGroupOpener appGroup, Platform::DistributedNotificationCenter &notifications);

    void viewWillAppear();
    void viewWillDisappear();
    void release();

private:
    void storeExtensionOpen(bool open);

    AppGroupOpener m_appGroup;
    Platform::DistributedNotificationCenter &m_notifications;
};
