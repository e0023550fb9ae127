#pragma once

#include <QLatin1StringView>
#include <QList>
#include <QString>

#include <optional>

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
// brings the editor to the front first, starting it when it does not run. Paths and titles travel as arguments, never inside a
// script's text. Every call runs to its end before it returns.
class HostAutomation
{
public:
    virtual ~HostAutomation() = default;

    // Has the editor open the share-destination file at `path`, which adds the destination.
    virtual ScriptResult importDestinationFile(const QString &path) = 0;
    // Fails with noShareDestination when the share menu has no item titled `title`, with multiple when
    // it has more than one.
    virtual ScriptResult checkShareMenuItem(const QString &title) = 0;
    // Picks the first item titled `title`, which opens the editor's share dialog on it. Fails with
    // noShareDestinationToPick when there is none, notExportable when it is not enabled, or with the
    // pick's own message.
    virtual ScriptResult pickShareMenuItem(const QString &title) = 0;
    // The share menu's items in menu order.
    virtual ScriptResult listShareMenuItems(QList<ShareMenuItem> &items) = 0;
};

} // namespace Platform
