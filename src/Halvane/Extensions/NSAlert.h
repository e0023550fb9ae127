#pragma once

// The suite's one alert function. Its source needs only QuorvellaPlatform, so a program that links
// no suite library builds its own copy: quorvella_add_alert_function(<target>) from
// cmake/QuorvellaAlert.cmake adds this file and the "alertLogo.png" resource to a target.

#include "Platform/AlertPresenter.h"

#include <QString>

#include <functional>
#include <optional>

namespace Platform {
class SettingsStore;
}

namespace Halvane::NSAlert {

using Style = Platform::AlertStyle;

// How an alert closed: with the user's answer, or unanswered because the program ends under it.
enum class Closed { answered, unanswered };

// Shows a modal alert and returns when the user has closed it. The plain button comes first and
// the special button, the default one (Return), after it; choosing the special button runs
// `specialButtonEffect` once the alert has closed. A ticked suppression box stores true under
// `alertSuppressionKey` in `standardDefaults` (never false, never read here). A critical alert
// shows the image ":/alertLogo.png" when the program carries it.
// An alert closed `unanswered` runs no action and stores nothing; its caller stops there and acts
// on nothing either, whatever it would have done after an answer.
Closed showAlert(const QString &messageText, const std::optional<QString> &informativeText, Style alertStyle,
                 const std::optional<QString> &buttonTitle = std::nullopt,
                 const std::optional<QString> &specialButtonTitle = std::nullopt,
                 const std::function<void()> &specialButtonEffect = {},
                 std::optional<bool> showsSuppressionButton = std::nullopt,
                 const std::optional<QString> &alertSuppressionKey = std::nullopt,
                 Platform::AlertPresenter &presenter = Platform::AlertPresenter::processPresenter(),
                 Platform::SettingsStore *standardDefaults = nullptr); // nullptr: Platform::standardSettings()

} // namespace Halvane::NSAlert
