#pragma once

// The editor's extension kit, as the stand-in editor and the extension share it. The editor makes
// its host proxy known before it loads an extension; the extension reads it whenever it needs the
// host. Times cross the kit as a value over a timescale.

#include <QObject>
#include <QtPlugin>
#include <QString>
#include <QStringList>

#include <optional>

namespace ProExtension {

// A time as value / timescale seconds.
struct CMTime
{
    qint64 value = 0;
    qint32 timescale = 1;

    double seconds() const { return timescale == 0 ? 0.0 : double(value) / timescale; }
    friend bool operator==(const CMTime &, const CMTime &) = default;
};

// `seconds` at `timescale`, rounded to the nearest unit (12.5 s at 600 -> 7500/600).
CMTime CMTimeMakeWithSeconds(double seconds, qint32 timescale);

// The sequence open in the editor's timeline.
struct FCPXSequence
{
    QString name;
    friend bool operator==(const FCPXSequence &, const FCPXSequence &) = default;
};

// Told by the timeline what changed in it.
class FCPXTimelineObserver
{
public:
    virtual ~FCPXTimelineObserver() = default;
    virtual void activeSequenceChanged() {}
    virtual void playheadTimeChanged() {}
    virtual void sequenceTimeRangeChanged() {}
};

// The editor's timeline.
class FCPXTimeline : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    // The sequence being edited, or none.
    virtual std::optional<FCPXSequence> activeSequence() const = 0;
    // Moves the playhead of the active sequence; false when there is none.
    virtual bool movePlayheadTo(CMTime time) = 0;
    virtual CMTime playheadTime() const = 0;

    // Observers are not owned and must be removed before they go away.
    virtual void addTimelineObserver(FCPXTimelineObserver *observer) = 0;
    virtual void removeTimelineObserver(FCPXTimelineObserver *observer) = 0;
};

// The editor as its extensions see it.
class FCPXHost : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    virtual QString name() const = 0;
    virtual QString versionString() const = 0;
    // The editor's timeline, or none.
    virtual FCPXTimeline *timeline() const = 0;
};

} // namespace ProExtension

// The host proxy of the running extension context, or null outside a host. A host may register any
// object; readers cast it to FCPXHost and must cope with a failed cast.
QObject *ProExtensionHostSingleton();
// Called by the editor before it loads an extension; null clears it. Not owned.
void ProExtensionSetHostSingleton(QObject *host);

// The host proxy read as the editor's host type, or null.
inline ProExtension::FCPXHost *ProExtensionFCPXHost()
{
    return qobject_cast<ProExtension::FCPXHost *>(ProExtensionHostSingleton());
}

class QWidget;

namespace ProExtension {

// What an extension plug-in offers its host. The host reads the plug-in's metadata first: under
// "MetaData", "NSExtension"/"ProExtensionPrincipalViewControllerClass" names the principal
// controller, "CFBundleShortVersionString" and "CFBundleIdentifier" the version and identifier.
class ProExtensionRequestHandling
{
public:
    virtual ~ProExtensionRequestHandling() = default;
    // Makes the principal view controller of that class name, or null for an unknown one. The
    // host owns it; deleting it releases the controller.
    virtual QWidget *createPrincipalViewController(const QString &className, QWidget *parent) = 0;
};

} // namespace ProExtension

#define ProExtensionRequestHandling_iid "com.quorvella.ProExtension.RequestHandling/1.0"
Q_DECLARE_INTERFACE(ProExtension::ProExtensionRequestHandling, ProExtensionRequestHandling_iid)

namespace ProExtension {

// The first extension plug-in in `folder` and the principal class its metadata names, as a host
// finds them. A file's code is loaded only once its metadata says it is an extension, and never
// unloaded (it registers QML types). A plug-in that says so but does not load adds its file and
// reason to `errors`.
struct LoadedExtension
{
    ProExtensionRequestHandling *handler = nullptr;
    QString principalClass;
};
LoadedExtension loadExtension(const QString &folder, QStringList *errors = nullptr);

} // namespace ProExtension
