#pragma once

#include "Platform/ProExtension/ProExtension.h"

#include <QList>

// The stand-in editor's timeline: a sequence (or none) with a playhead. Every move the extension
// asks for is printed as "movePlayheadTo <value>/<timescale>".
class StandinTimeline : public ProExtension::FCPXTimeline
{
    Q_OBJECT

public:
    explicit StandinTimeline(std::optional<ProExtension::FCPXSequence> sequence, QObject *parent = nullptr);

    std::optional<ProExtension::FCPXSequence> activeSequence() const override { return m_sequence; }
    bool movePlayheadTo(ProExtension::CMTime time) override;
    ProExtension::CMTime playheadTime() const override { return m_playhead; }
    void addTimelineObserver(ProExtension::FCPXTimelineObserver *observer) override;
    void removeTimelineObserver(ProExtension::FCPXTimelineObserver *observer) override;

    // 0 for none; the duration the timeline shows, in seconds.
    static constexpr double durationSeconds = 120;

signals:
    void playheadMoved(ProExtension::CMTime time);

private:
    std::optional<ProExtension::FCPXSequence> m_sequence;
    ProExtension::CMTime m_playhead{0, 600};
    QList<ProExtension::FCPXTimelineObserver *> m_observers;
};

// The stand-in editor as its extensions see it.
class StandinHostProxy : public ProExtension::FCPXHost
{
    Q_OBJECT

public:
    StandinHostProxy(QString name, QString version, StandinTimeline *timeline, QObject *parent = nullptr);

    QString name() const override { return m_name; }
    QString versionString() const override { return m_version; }
    ProExtension::FCPXTimeline *timeline() const override { return m_timeline; }

private:
    QString m_name;
    QString m_version;
    StandinTimeline *m_timeline;
};
