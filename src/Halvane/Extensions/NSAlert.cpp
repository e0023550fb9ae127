/*
 * Shows one alert through the given presenter and acts on the answer. The Platform::Alert is
 * filled from the optional arguments and then presented. Only an answered alert runs the special
 * button's effect, when that button was chosen, and stores true under the suppression key, when
 * the box was shown and checked.
 */
#include "Halvane/Extensions/NSAlert.h"

#include "Platform/SettingsStore.h"

#include <QFile>

namespace Halvane::NSAlert {

namespace {
const QString logoFile = QStringLiteral(":/alertLogo.png");
}

Closed showAlert(const QString &messageText, const std::optional<QString> &informativeText, Style alertStyle,
                 const std::optional<QString> &buttonTitle, const std::optional<QString> &specialButtonTitle,
                 const std::function<void()> &specialButtonEffect, std::optional<bool> showsSuppressionButton,
                 const std::optional<QString> &alertSuppressionKey, Platform::AlertPresenter &presenter,
                 Platform::SettingsStore *standardDefaults)
{
    Platform::Alert alert;
    // The logo is shown only for critical alerts, and only when the resource exists.
    if (alertStyle == Style::critical && QFile::exists(logoFile))
        alert.iconFile = logoFile;
    alert.messageText = messageText;
    alert.informativeText = informativeText.value_or(QString());
    alert.style = alertStyle;
    if (buttonTitle)
        alert.buttons.append(*buttonTitle);
    int specialButton = -1;
    if (specialButtonTitle) {
        // The special button follows the optional plain one, so its index is 0 without buttonTitle
        // and 1 with it; it also becomes the default.
        specialButton = int(alert.buttons.size());
        alert.buttons.append(*specialButtonTitle);
        alert.defaultButton = specialButton;
    }
    alert.showsSuppressionButton = showsSuppressionButton.value_or(false);

    const Platform::AlertAnswer answer = presenter.present(alert);
    // An unanswered alert runs no effect and stores no suppression.
    if (!answer.answered())
        return Closed::unanswered;

    if (specialButton >= 0 && answer.button == specialButton && specialButtonEffect)
        specialButtonEffect();
    if (alert.showsSuppressionButton && answer.suppressionChecked && alertSuppressionKey) {
        // Without a store passed in, the key goes to the shared settings from
        // Platform::standardSettings().
        Platform::SettingsStore &defaults = standardDefaults ? *standardDefaults : Platform::standardSettings();
        defaults.setValue(*alertSuppressionKey, true);
    }
    return Closed::answered;
}

} // namespace Halvane::NSAlert
