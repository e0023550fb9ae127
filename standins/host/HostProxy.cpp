#include "HostProxy.h"

#include "Platform/Log.h"

StandinTimeline::StandinTimeline(std::optional<ProExtension::FCPXSequence> sequence, QObject *parent)
    : FCPXTimeline(parent), m_sequence(std::move(sequence))
{
}

bool StandinTimeline::movePlayheadTo(ProExtension::CMTime time)
{
    Platform::printLine(QStringLiteral("movePlayheadTo %1/%2").arg(time.value).arg(time.timescale));
    // Without a sequence the move is refused after being printed, and the playhead stays where it
    // was.
    if (!m_sequence)
        return false;
    m_playhead = time;
    emit playheadMoved(time);
    for (auto *observer : std::as_const(m_observers))
        observer->playheadTimeChanged();
    return true;
}

void StandinTimeline::addTimelineObserver(ProExtension::FCPXTimelineObserver *observer)
{
    // Null and repeated observers are ignored, so each observer hears a move once.
    if (observer && !m_observers.contains(observer))
        m_observers.append(observer);
}

void StandinTimeline::removeTimelineObserver(ProExtension::FCPXTimelineObserver *observer)
{
    m_observers.removeAll(observer);
}

StandinHostProxy::StandinHostProxy(QString name, QString version, StandinTimeline *timeline, QObject *parent)
    : FCPXHost(parent), m_name(std::move(name)), m_version(std::move(version)), m_timeline(timeline)
{
}
