#pragma once

#include "Halvane/Extensions/NSAlert.h"

#include <QString>

#include <functional>

class QObject;
struct ContainerServices;

// Installs the suite's share destination in the editor by having it open the destination file that
// the container program carries.
class ShareDestinationController
{
public:
    explicit ShareDestinationController(const ContainerServices &services) : m_services(services) {}

    // Imports the destination again; with `showAlert`, after the user's consent and with the result.
    // Returns at once and calls `done` when its last step has ended, unless `turn` has gone before:
    // then it takes no further step (the program ends).
    void openDestination(bool showAlert, QObject *turn, std::function<void()> done) const;

    // The destination file in the program's bundle; empty when it is missing.
    QString destinationFile() const;

    // Has the editor import `filePath`; with `showResultAlert`, tells the user how that went. `done`
    // gets unanswered when the program's end closed that alert; it is not called when `turn` went
    // before the editor answered.
    void importDestination(const QString &filePath, bool showResultAlert, QObject *turn,
                           std::function<void(Halvane::NSAlert::Closed closed)> done) const;

private:
    const ContainerServices &m_services;
};
