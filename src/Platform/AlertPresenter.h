#pragma once

#include <QString>
#include <QStringList>

namespace Platform {

enum class AlertStyle { warning, informational, critical };

// One modal alert as the suite asks for it.
struct Alert
{
    QString messageText;
    QString informativeText; // empty: none is shown
    AlertStyle style = AlertStyle::warning;
    QStringList buttons;     // in order; none at all shows the platform's single "OK" button
    int defaultButton = -1;  // index of the button that Return chooses; -1 leaves the platform's choice
    bool showsSuppressionButton = false;
    QString suppressionButtonTitle;        // empty: the platform's "Do not show this message again"
    bool suppressionButtonChecked = false; // the box's state when the alert opens
    QString iconFile;        // image shown in place of the style's icon; empty or unreadable keeps it

    bool hasDefaultButton() const { return defaultButton >= 0 && defaultButton < buttons.size(); }
};

struct AlertAnswer
{
    // Index into Alert::buttons; 0 is also the platform's single "OK" button; -1 when the alert
    // closed with no button pressed (the program ended under it, or was ending as it opened).
    int button = 0;
    bool suppressionChecked = false;

    // An alert the program's end closed is no answer: its box and buttons count for nothing.
    bool answered() const { return button >= 0; }
};

// Shows alerts modally and returns the user's answer. Main thread only.
//
// The process's presenter is a QMessageBox, except in the alert test mode that end-to-end tests
// switch on with the environment variable QUORVELLA_ALERT_TEST_ANSWERS. Then no window opens:
// each alert prints one line, "Alert: " followed by a compact JSON object (keys in any order)
//     {"style":"critical","messageText":"…","informativeText":"…","buttons":["Cancel","Open"],
//      "defaultButton":"Open","showsSuppressionButton":false,"pressed":"Open","suppressed":false}
// ("defaultButton" is "" when the platform chooses; "pressed" is "OK" for an alert without
// buttons) and is answered at once by the next entry of the variable's '|'-separated list:
//     <button title>          presses the button with that title
//     default                 presses the default button (also for an empty entry, an unknown
//                             title and every alert after the list runs out)
//     <entry>+suppress        also ticks the suppression box, when the alert shows one
//     <entry>+clear           also clears a suppression box that opens ticked (left alone, it
//                             stays as it opened)
//     wait                    answers nothing: the line is printed with "pressed":"" and the
//                             alert stays open, in its modal loop, until the program ends
// Example: QUORVELLA_ALERT_TEST_ANSWERS="Install|default+suppress|Cancel". Set but empty, every
// alert gets the default button.
class AlertPresenter
{
public:
    virtual ~AlertPresenter() = default;
    virtual AlertAnswer present(const Alert &alert) = 0;

    static AlertPresenter &processPresenter();
    // Replaces the process's presenter (nullptr restores the built-in one); the caller keeps ownership.
    static void setProcessPresenter(AlertPresenter *presenter);
};

} // namespace Platform
