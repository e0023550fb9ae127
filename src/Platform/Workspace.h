#pragma once

#include <QList>
#include <QUrl>

namespace Platform {

// The desktop's part in the suite: opening addresses and showing files. Tests record the calls.
class Workspace
{
public:
    virtual ~Workspace() = default;

    // Opens `url` with the desktop's handler; false when none took it.
    virtual bool open(const QUrl &url) = 0;
    // Shows the files, selected, in a file manager window.
    virtual void activateFileViewerSelecting(const QList<QUrl> &fileUrls) = 0;
};

// The desktop of the running session.
class SystemWorkspace final : public Workspace
{
public:
    bool open(const QUrl &url) override;
    void activateFileViewerSelecting(const QList<QUrl> &fileUrls) override;
};

// The address of a System Settings pane, at an anchor of it.
QUrl systemSettingsUrl(const QString &pane, const QString &anchor);

} // namespace Platform
