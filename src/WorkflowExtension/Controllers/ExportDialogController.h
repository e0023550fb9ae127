#pragma once

#include <QPointer>
#include <QString>

#include <functional>
#include <optional>

struct ContainerServices;

// Takes the user from the extension's upload buttons to the editor's share dialog on the suite's
// destination. The request runs in the extension, the opener in the container program.
class ExportDialogController
{
public:
    // Makes sure the container program runs, then posts it "openExportDialog" with the proof whose
    // new version is to be uploaded (none: a new proof). Returns at once. A container this process
    // asked to end is waited for and another started: the ending one would drop the request.
    static void postExportDialogNotification(const std::optional<QString> &proofId);

    explicit ExportDialogController(const ContainerServices &services) : m_services(services) {}

    // Checks trust and the share menu (installing the destination when it is missing), shows the
    // preparation notice, records `previousProofId` for the export program and picks the destination,
    // which opens the editor's share dialog; when the record cannot be saved, says so instead of
    // picking. Returns at once: each step that waits for the editor goes on from its answer, and
    // `done` comes once the last step has ended. When `turn` goes (the program ends), no further step
    // is taken: nothing is written or picked, and `done` may not come.
    void openDialog(const std::optional<QString> &previousProofId, QObject *turn, std::function<void()> done) const;

private:
    // `then` gets whether to go on.
    void checkShareDestination(const QPointer<QObject> &turn, std::function<void(bool goOn)> then) const;
    bool showPreparationNotice() const; // false when closed unanswered
    bool recordPreviousProofId(const std::optional<QString> &previousProofId) const;
    void pickShareDestination(const QPointer<QObject> &turn, std::function<void()> done) const;

    const ContainerServices &m_services;
};
