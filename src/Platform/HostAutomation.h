#pragma once

#include <QLatin1StringView>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

class QObject;

namespace Platform {

// What a failed automation run reports: the script's error message, when it gave one.
struct ScriptError
{
    std::optional<QString> message;
};

// No value: the run ended without error.
using ScriptResult = std::optional<ScriptError>;

struct ShareMenuItem
{
    QString title;
    bool enabled = true;

    friend bool operator==(const ShareMenuItem &, const ShareMenuItem &) = default;
};

// The messages of the share-menu runs below, compared exactly.
namespace ShareMenuErrors {
inline constexpr QLatin1StringView noShareDestination{"No share destination"}; // check: no item
inline constexpr QLatin1StringView multiple{"Multiple"};                        // check: several items
inline constexpr QLatin1StringView noShareDestinationToPick{"No_Share_Destination"}; // pick: no item
inline constexpr QLatin1StringView notExportable{"Not_Exportable"};            // pick: item not enabled
} // namespace ShareMenuErrors

// Drives the video editor as scripts addressed to it and to its user interface would: each call
// brings the editor to the front first, starting it when it does not run. Paths and titles travel as
// arguments, never inside a script's text. A call returns at once; its completion comes later, once,
// from the event loop of the calling thread, when the run has ended or failed (an editor that never
// answers fails after a while). When `context` is gone by then, nothing is called: whoever waited
// has stopped waiting.
class HostAutomation
{
public:
    using Completion = std::function<void(const ScriptResult &result)>;
    using ListCompletion = std::function<void(const ScriptResult &result, const QList<ShareMenuItem> &items)>;

    virtual ~HostAutomation() = default;

    // Has the editor open the share-destination file at `path`, which adds the destination.
    virtual void importDestinationFile(const QString &path, QObject *context, Completion done) = 0;
    // Fails with noShareDestination when the share menu has no item titled `title`, with multiple when
    // it has more than one.
    virtual void checkShareMenuItem(const QString &title, QObject *context, Completion done) = 0;
    // Picks the first item titled `title`, which opens the editor's share dialog on it. Fails with
    // noShareDestinationToPick when there is none, notExportable when it is not enabled, or with the
    // pick's own message.
    virtual void pickShareMenuItem(const QString &title, QObject *context, Completion done) = 0;
    // The share menu's items in menu order (none on failure).
    virtual void listShareMenuItems(QObject *context, ListCompletion done) = 0;
};

} // namespace Platform
