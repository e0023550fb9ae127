#include "WorkflowExtension/Controllers/TimelineObserver.h"

#include "Platform/NotificationCenter.h"

TimelineObserver::TimelineObserver(Platform::NotificationCenter &notifications, std::function<QObject *()> hostProxy)
    : m_notifications(notifications), m_hostProxy(std::move(hostProxy))
{
}

void TimelineObserver::activeSequenceChanged()
{
    // No host, a host of another type, no timeline and no sequence all mean no timeline.
    const auto *host = qobject_cast<ProExtension::FCPXHost *>(m_hostProxy ? m_hostProxy() : nullptr);
    const ProExtension::FCPXTimeline *timeline = host ? host->timeline() : nullptr;
    const bool hasTimeline = timeline && timeline->activeSequence().has_value();
    m_notifications.post(QStringLiteral("timelineChanged"), {{QStringLiteral("hasTimeline"), hasTimeline}});
}
