#pragma once

#include <QObject>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

class FilterOptions;
class ProofsModel;

namespace Halvane {
class ProofService;
}
namespace Platform {
class Workspace;
}

// The dashboard's top row: the logo's link to the web application, the folder picker with its counts,
// which fetches a folder's proofs again when another folder is picked, and the search text.
class DashboardHeaderViewModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the dashboard")
    // One text per folder, in the picker's order: the name and its count suffix ("Inbox (3)").
    Q_PROPERTY(QStringList folderTexts READ folderTexts NOTIFY folderTextsChanged FINAL)
    Q_PROPERTY(int selectedFolderIndex READ selectedFolderIndex NOTIFY selectedFolderIndexChanged FINAL)

public:
    DashboardHeaderViewModel(Halvane::ProofService &service, Platform::Workspace &workspace, ProofsModel &proofsModel,
                             FilterOptions &filterOptions, QObject *parent = nullptr);

    QStringList folderTexts() const;
    int selectedFolderIndex() const;

    // " (n)" for a folder of n proofs as last loaded; empty for none, or for a folder with no list.
    Q_INVOKABLE QString getProofCountString(qint64 id) const;
    // Picks the folder at that place in the picker; picking the folder in force changes nothing.
    Q_INVOKABLE void pickFolder(int index);
    // Opens the web application's root page in the default browser.
    Q_INVOKABLE void openWebApplication();

signals:
    void folderTextsChanged();
    void selectedFolderIndexChanged();

private:
    void fetchSelectedFolder();

    Halvane::ProofService &m_service;
    Platform::Workspace &m_workspace;
    ProofsModel &m_proofsModel;
    FilterOptions &m_filterOptions;
};
