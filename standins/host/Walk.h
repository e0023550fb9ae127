#pragma once

#include <QDir>
#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QTimer>

#include <functional>

class HostWindow;

// The suite's main road as a person walks it, with a picture at each stop: the landing page, the
// sign-in sheet (LOGIN), the signed-in split view (the sign-in page's button), the dashboard once
// the service's proofs are in, its profile menu and its filters menu. Each step waits for what it
// needs, at most a minute.
class Walk : public QObject
{
    Q_OBJECT

public:
    Walk(HostWindow &window, QString screenshotFolder, QObject *parent = nullptr);

    // Goes on after the comments: replies to the first comment with the files the open panel
    // picks, then downloads the reply's attachments into the folder the folder panel picks
    // (WalkReply.cpp). Before start().
    void addReplyRoad();

    void start();

signals:
    void finished(bool ok);

private:
    struct Step
    {
        QString description;
        std::function<bool()> ready; // polled until true
        std::function<bool()> act;   // run once when ready, after the screen has settled
    };

    void poll();
    bool screenshot(const QString &name);
    bool screenshotWindow(const QString &objectName, const QString &name);

    HostWindow &m_window;
    QDir m_folder;
    QList<Step> m_steps;
    QTimer m_timer;
    QElapsedTimer m_stepClock;
    qint64 m_readySince = -1;
    bool m_acting = false;
};
