#pragma once

#include <QObject>
#include <QString>
#include <QVariantMap>

#include <functional>

class ShareMenu;

// What the editor does once its share dialog for the suite's destination is confirmed, in its own
// order: starts the export program when needed, makes an asset there, reads the asset's location
// info, library info, metadata and data options, renders the movie (a fixture copied into place) and
// its description file at that location, and hands both files to the export program. Each step
// prints a line; a failed step prints "Error: " and the road stops.
class ShareRoad : public QObject
{
    Q_OBJECT

public:
    // Follows every share dialog of `menu` that names the export program; each share is named after
    // what `projectName` gives then (the active sequence), "Untitled Project" when it gives nothing.
    ShareRoad(ShareMenu &menu, std::function<QString()> projectName, QObject *parent = nullptr);

    // Shares the movie at `moviePath` as `name`.
    void share(const QString &name, const QString &moviePath);

signals:
    // After the files were handed over, or after the step that failed.
    void finished(bool handedOver);

private:
    void makeAndRender(const QString &name, const QString &moviePath);
    void fail(const QString &reason);

    std::function<QString()> m_projectName;
};
