#pragma once

#include "Halvane/Models/Proof.h"

#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>
#include "Platform/VisibleText.h"

class Environment;

// The selected proof's details card: its name, the four rows (status, comments, due date in the
// user's time zone, format) with each value's colour, the "Upload new version" button's state and
// action, and whether the rows show. Follows the selection's proof. QML makes one per card shown,
// with its environment, and it wires itself when its creation completes. Main thread only.
class ProofDetailsCardViewModel : public QObject, public QQmlParserStatus
{
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)
    Q_MOC_INCLUDE("WorkflowExtension/Controllers/Environment.h")
    // Written once, at creation.
    Q_PROPERTY(Environment *environment READ environment WRITE setEnvironment NOTIFY environmentChanged REQUIRED FINAL)
    Q_PROPERTY(QString name READ name NOTIFY proofChanged FINAL)
    Q_PROPERTY(QStringList labels READ labels CONSTANT FINAL)
    Q_PROPERTY(QStringList values READ values NOTIFY proofChanged FINAL)
    // Per row: "quorvellaGreen", "red" or "secondary".
    Q_PROPERTY(QStringList valueColours READ valueColours NOTIFY proofChanged FINAL)
    Q_PROPERTY(bool uploadEnabled READ uploadEnabled NOTIFY uploadEnabledChanged FINAL)
    Q_PROPERTY(bool showProofDetails READ showProofDetails NOTIFY showProofDetailsChanged FINAL)
    Q_PROPERTY(QString collapseToolTip READ collapseToolTip NOTIFY showProofDetailsChanged FINAL)

public:
    using ExportRequest = std::function<void(const std::optional<QString> &proofId)>;

    explicit ProofDetailsCardViewModel(QObject *parent = nullptr);
    // The environment outlives the card.
    explicit ProofDetailsCardViewModel(Environment &environment, QObject *parent = nullptr);

    Environment *environment() const { return m_environment; }
    // Taken before completion only; a later write is refused with a warning.
    void setEnvironment(Environment *environment);

    void classBegin() override {}
    void componentComplete() override;

    QString name() const { return m_proof ? Platform::visibleText(m_proof->name) : QString(); }
    static QStringList labels();
    QStringList values() const;
    QStringList valueColours() const;
    // Ready, status 50 or 60, and the signed-in user edits or owns the proof.
    bool uploadEnabled() const;
    bool showProofDetails() const { return m_showProofDetails; }
    QString collapseToolTip() const;

    // Asks the editor for an export of a new version of the proof; does nothing while disabled.
    Q_INVOKABLE void uploadNewVersion();
    // Shows or hides the rows.
    Q_INVOKABLE void toggleProofDetails();

    // Where the upload request goes; the export-dialog request unless a test replaces it.
    void setExportRequest(ExportRequest request) { m_exportRequest = std::move(request); }

signals:
    void environmentChanged();
    void proofChanged();
    void uploadEnabledChanged();
    void showProofDetailsChanged();

private:
    void wire();
    void takeProof();

    QPointer<Environment> m_environment;
    std::optional<Halvane::Proof> m_proof;
    bool m_showProofDetails = true;
    ExportRequest m_exportRequest;
    bool m_complete = false;
};
