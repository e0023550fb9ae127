#pragma once

#include "Platform/ProExtension/ProExtension.h"

#include <functional>

namespace Platform {
class NotificationCenter;
} // namespace Platform

// Turns a change of the editor's active sequence into the process-local notification
// "timelineChanged" with "hasTimeline": whether the host has a timeline with an active sequence.
// Nothing in the extension registers it yet.
class TimelineObserver : public ProExtension::FCPXTimelineObserver
{
public:
    // `hostProxy`: the host proxy at the moment of reading (ProExtensionHostSingleton).
    explicit TimelineObserver(Platform::NotificationCenter &notifications,
                              std::function<QObject *()> hostProxy = ProExtensionHostSingleton);

    void activeSequenceChanged() override;
    void playheadTimeChanged() override {}
    void sequenceTimeRangeChanged() override {}

private:
    Platform::NotificationCenter &m_notifications;
    std::function<QObject *()> m_hostProxy;
};
