#pragma once

#include "Halvane/Extensions/NSAlert.h"

#include <QString>

struct ContainerServices;

// Installs the suite's share destination in the editor by having it open the destination file that
// the container program carries.
class ShareDestinationController
{
public:
    explicit ShareDestinationController(const ContainerServices &services) : m_services(services) {}

    // Imports the destination again; with `showAlert`, after the user's consent and with the result.
    void openDestination(bool showAlert = false) const;

    // The destination file in the program's bundle; empty when it is missing.
    QString destinationFile() const;

    // Has the editor import `filePath`; with `showResultAlert`, tells the user how that went. Unanswered
    // when the program's end closed that alert.
    Halvane::NSAlert::Closed importDestination(const QString &filePath, bool showResultAlert) const;

private:
    const ContainerServices &m_services;
};
