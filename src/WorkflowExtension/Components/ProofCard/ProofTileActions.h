#pragma once

#include "Halvane/Models/Proof.h"

#include <QObject>
#include <QUrl>

#include <functional>
#include <optional>

struct ExtensionServices;
class MainAppState;

// What a proof tile's overlay and context menu do for its proof: download its file with the
// percentage written into the tile, open its page in the web application, and ask the editor for
// an export as its new version. Main thread only.
class ProofTileActions : public QObject
{
    Q_OBJECT

public:
    // Where a download's percentage goes: none before and after it.
    using ProgressSink = std::function<void(const QString &proofId, std::optional<double> percent)>;
    using ExportRequest = std::function<void(const std::optional<QString> &proofId)>;

    ProofTileActions(const ExtensionServices &services, const MainAppState &mainAppState, ProgressSink progress,
                     QObject *parent = nullptr);

    // Tests see the request instead of the container program.
    void setExportRequest(ExportRequest request) { m_exportRequest = std::move(request); }

    // The client asks where to save; 0 once a place is chosen, then the reported percentages, and
    // none again at exactly 100, on success (the file is revealed) or on failure (an alert). Every
    // end of the call ends the ring, an answer that does not decode and a silent service too.
    void download(const Halvane::Proof &proof);
    // The web application's "/proof/video/" page of the proof, its id percent-encoded.
    void openProofPage(const Halvane::Proof &proof);
    // Does nothing while the upload is not allowed.
    void requestNewVersion(const Halvane::Proof &proof);

    // Whether the upload button may be used: the panel is ready and the shared rule holds.
    bool uploadNewVersionEnabled(const Halvane::Proof &proof) const;

    // The proof's page under `webApplication`; invalid when no address can be formed.
    static QUrl proofPageUrl(const QUrl &webApplication, const QString &proofId);

private:
    const ExtensionServices &m_services;
    const MainAppState &m_mainAppState;
    ProgressSink m_progress;
    ExportRequest m_exportRequest;
};
