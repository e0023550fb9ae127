#pragma once

#include "Platform/Workspace.h"

#include <QStringList>

// A desktop that records what it was asked to open or show: "open <url>", "reveal <path>".
class RecordingWorkspace final : public Platform::Workspace
{
public:
    QStringList calls;

    bool open(const QUrl &url) override
    {
        calls.append(QStringLiteral("open ") + url.toString());
        return true;
    }
    void activateFileViewerSelecting(const QList<QUrl> &fileUrls) override
    {
        for (const QUrl &url : fileUrls)
            calls.append(QStringLiteral("reveal ") + url.toLocalFile());
    }
};
