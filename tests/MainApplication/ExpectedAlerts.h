/*
 * Builds the exact one-line text of each alert that tests compare against the presenter's record.
 * describe flattens an Alert into style, message, informative text, buttons and default index, and
 * adds the icon and suppression box only when they are present. alert() builds an Alert with
 * shared defaults and gives critical alerts the logo icon. Each constant or function below runs
 * one alert through describe, and tests compare lists of these strings, so any change in wording,
 * buttons, default or box shows up as a text difference.
 */
#pragma once

// Every alert of the container program as the user must see it, written out in full.

#include "Platform/AlertPresenter.h"

#include <QStringList>

namespace ExpectedAlerts {

inline QString describe(const Platform::Alert &alert)
{
    // Indexed by the style's integer value, so this order has to follow AlertStyle's values.
    static const char *const styles[] = {"warning", "informational", "critical"};
    // The four strings fill %1 to %4 in one call; the int default needs a second arg call, which
    // fills %5. A critical "Error" alert with text x and no buttons reads: critical | Error | x |
    // [] default -1 | icon :/alertLogo.png.
    QString text = QStringLiteral("%1 | %2 | %3 | [%4] default %5")
                       .arg(QLatin1String(styles[int(alert.style)]), alert.messageText, alert.informativeText,
                            alert.buttons.join(u','))
                       .arg(alert.defaultButton);
    // The icon part appears only when an icon file is set, which alert() does for critical alerts
    // alone.
    if (!alert.iconFile.isEmpty())
        text += QStringLiteral(" | icon ") + alert.iconFile;
    // The box's title and state print only when the box is shown; an empty title prints as box "",
    // and an unticked box as clear.
    if (alert.showsSuppressionButton)
        text += QStringLiteral(" | box \"%1\" %2")
                    .arg(alert.suppressionButtonTitle, alert.suppressionButtonChecked ? "ticked" : "clear");
    return text;
}

inline QStringList describe(const QList<Platform::Alert> &alerts)
{
    QStringList lines;
    for (const Platform::Alert &alert : alerts)
        lines.append(describe(alert));
    return lines;
}

// With no buttons given, the list stays empty and the default is −1; only critical alerts get the
// logo icon.
inline Platform::Alert alert(Platform::AlertStyle style, const QString &messageText, const QString &informativeText,
                             const QStringList &buttons = {}, int defaultButton = -1)
{
    Platform::Alert result;
    result.style = style;
    result.messageText = messageText;
    result.informativeText = informativeText;
    result.buttons = buttons;
    result.defaultButton = defaultButton;
    if (style == Platform::AlertStyle::critical)
        result.iconFile = QStringLiteral(":/alertLogo.png");
    return result;
}

using Style = Platform::AlertStyle;

// Two buttons, with the second, index 1, as the default.
inline const QString accessibility = describe(alert(
    Style::critical, "Accessibility Permissions Required",
    "Quorvella requires accessibility permission to open the export dialog. Please enable this permission in System "
    "Settings > Privacy & Security > Accessibility.\n Click the + icon to add an application, then locate and select "
    "Quorvella for Final Cut Pro.",
    {"Cancel", "Open System Preferences"}, 1));

// No buttons are listed, so this prints as [] default -1 with the icon.
inline const QString multiple = describe(alert(
    Style::critical, "Multiple Quorvella share destinations were found",
    "Please, open the Destinations window of Final Cut Pro, and delete all Quorvella destinations. Then, open the "
    "User Profile menu on the Quorvella extention and select 'Install Quorvella Share Destination'."));

// Wraps the editor's error message in a critical alert titled Error.
inline QString checkError(const QString &message)
{
    return describe(alert(Style::critical, "Error", message));
}

inline const QString missingDestination = describe(
    alert(Style::informational, "Quorvella share destination not found",
          "Quorvella will install the share destination prior to exporting your proof.", {"Install"}));

// The default is Cancel, index 1.
inline const QString confirmInstall = describe(
    alert(Style::informational, "Install share destination?",
          "Quorvella will install the share destination. This operation may take some time.", {"Install", "Cancel"}, 1));

inline const QString installed = describe(
    alert(Style::informational, "Share destination is now installed",
          "Quorvella was successfully added to your Final Cut Pro share destinations."));

inline const QString installFailed = describe(alert(Style::critical, "Error installing Quorvella share destination",
                                                    "Please try again. If the issue persists, contact Quorvella support."));

// Shows the suppression box with an empty title and unticked, which describe prints as box ""
// clear.
inline const QString notice = [] {
    Platform::Alert notice = alert(Style::informational, "Preparing for upload",
                                   "The video file will shortly be prepared for proofing. We will let you know when "
                                   "the file is being uploaded to Quorvella. Please don't close the project.");
    notice.showsSuppressionButton = true;
    return describe(notice);
}();

// A warning, so it carries no icon; its single OK button is not marked as the default.
inline const QString recordFailed = describe(
    alert(Style::warning, "Error",
          "The export dialog was not opened: Quorvella could not save which proof the upload belongs to. Please try "
          "again. If the issue persists, contact Quorvella support.",
          {"OK"}));

inline const QString notExportable = describe(
    alert(Style::critical, "An error occurred while trying to open the export dialog",
          "Selected item is not exportable to Quorvella.\nPlease try selecting an exportable item in Final Cut Pro."));

inline const QString destinationMissing = describe(
    alert(Style::critical, "An error occurred while trying to open the export dialog",
          "Share destination not found. Please go to user profile menu and select the option 'Install Quorvella share "
          "destination'."));

// The message follows a fixed first line, after a newline and a space.
inline QString exportError(const QString &message)
{
    return describe(alert(Style::critical, "Error", "An error occurred while trying to open the export dialog.\n " + message));
}

// The default is Download, index 0, and the box starts ticked with its own title.
inline const QString updateOffer = [] {
    Platform::Alert offer = alert(Style::informational, "Do you want to update the Quorvella plugin?",
                                  "A new version of the Quorvella plugin is available to be downloaded.",
                                  {"Download", "Cancel"}, 0);
    offer.showsSuppressionButton = true;
    offer.suppressionButtonTitle = "Reveal update package in Finder";
    offer.suppressionButtonChecked = true;
    return describe(offer);
}();

inline const QString downloadComplete = describe(
    alert(Style::informational, "Download Complete", "Your file has been saved to the Downloads folder.", {"OK"}));

// The failure line passed in becomes the informative text of a warning with one OK button.
inline QString downloadFailed(const QString &line)
{
    return describe(alert(Style::warning, "Error", line, {"OK"}));
}

} // namespace ExpectedAlerts
