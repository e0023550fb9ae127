#pragma once

#include "Halvane/Extensions/CodableAppStorage.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

class AppVersionChecker;
class FilterOptions;
class FiltersMenuViewModel;
class MainAppState;
class ProofsModel;
class UploadsInProgress;
struct ExtensionServices;

// The dashboard's bottom bar: the profile menu (about page, share-destination install, the user's
// e-mail, logout, update state, version), the uploads in progress, "Upload new proof", the filters
// menu with its badge and "Reload proofs".
class DashboardFooterViewModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the dashboard")
    Q_MOC_INCLUDE("FiltersMenuViewModel.h")
    Q_MOC_INCLUDE("UploadsInProgress.h")
    Q_PROPERTY(QString emailText READ emailText NOTIFY sessionChanged FINAL)
    Q_PROPERTY(QString versionText READ versionText CONSTANT FINAL)
    Q_PROPERTY(bool newVersionAvailable READ newVersionAvailable NOTIFY newVersionAvailableChanged FINAL)
    Q_PROPERTY(QString updateText READ updateText NOTIFY newVersionAvailableChanged FINAL)
    Q_PROPERTY(bool uploadNewProofEnabled READ uploadNewProofEnabled NOTIFY uploadNewProofEnabledChanged FINAL)
    Q_PROPERTY(bool filterBadgeVisible READ filterBadgeVisible NOTIFY filterBadgeVisibleChanged FINAL)
    Q_PROPERTY(UploadsInProgress *uploads READ uploads CONSTANT FINAL)
    Q_PROPERTY(FiltersMenuViewModel *filtersMenu READ filtersMenu CONSTANT FINAL)

public:
    DashboardFooterViewModel(const ExtensionServices &services, MainAppState &mainAppState,
                             AppVersionChecker &appVersionChecker, ProofsModel &proofsModel,
                             FilterOptions &filterOptions, Halvane::Binding<bool> proofsReloaded,
                             Halvane::Binding<bool> isLoadingProofs, Halvane::Binding<bool> proofsLoadFailed,
                             QObject *parent = nullptr);

    // The signed-in user's e-mail, or "Unknown" with no session.
    QString emailText() const;
    // "v" and the extension's short version, or "vUnknown" when it has none.
    QString versionText() const;
    bool newVersionAvailable() const;
    // "Update Available" or "Up to date".
    QString updateText() const;
    // True when nobody is signed in.
    Q_INVOKABLE bool disableUploadNewProof() const;
    // Ready, and somebody signed in.
    bool uploadNewProofEnabled() const;
    // Any status filter, an order other than priority, or the reverse flag.
    bool filterBadgeVisible() const;
    UploadsInProgress *uploads() const { return m_uploads; }
    FiltersMenuViewModel *filtersMenu() const { return m_filtersMenu; }

    Q_INVOKABLE void aboutQuorvella();
    Q_INVOKABLE void installShareDestination();
    Q_INVOKABLE void logout();
    // Posts "downloadUpdate" with the newest version, while one is available.
    Q_INVOKABLE void downloadUpdate();
    Q_INVOKABLE void uploadNewProof();
    // Fetches the selected folder again and filters it with the folder and search of the moment
    // the reload started. The loading flag is raised until the answer, or a failure, arrives; while
    // it is raised a reload does nothing. The failure flag tells how the last reload went.
    Q_INVOKABLE void reload();

signals:
    void sessionChanged();
    void newVersionAvailableChanged();
    void uploadNewProofEnabledChanged();
    void filterBadgeVisibleChanged();

private:
    const ExtensionServices &m_services;
    MainAppState &m_mainAppState;
    AppVersionChecker &m_appVersionChecker;
    ProofsModel &m_proofsModel;
    FilterOptions &m_filterOptions;
    Halvane::Binding<bool> m_proofsReloaded;
    Halvane::Binding<bool> m_isLoadingProofs;
    Halvane::Binding<bool> m_proofsLoadFailed;
    UploadsInProgress *m_uploads;
    FiltersMenuViewModel *m_filtersMenu;
};
