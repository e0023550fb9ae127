#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

class DashboardFooterViewModel;
class DashboardHeaderViewModel;
class Environment;
class FilterOptions;
class ProofsModel;

// The dashboard column: owns the proofs model, the filter options and the two loading flags, makes
// the header's and footer's view-models, and re-filters whenever the folder lists change by value
// or the filter trigger changes (never at creation). The split view's model makes it; the
// environment outlives it.
class DashboardViewModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the split view's model")
    Q_MOC_INCLUDE("WorkflowExtension/Controllers/Environment.h")
    Q_MOC_INCLUDE("DashboardFooterViewModel.h")
    Q_MOC_INCLUDE("DashboardHeaderViewModel.h")
    Q_MOC_INCLUDE("FilterOptions.h")
    Q_MOC_INCLUDE("ProofsModel.h")
    Q_PROPERTY(Environment *environment READ environment CONSTANT FINAL)
    Q_PROPERTY(ProofsModel *proofsModel READ proofsModel CONSTANT FINAL)
    Q_PROPERTY(FilterOptions *filterOptions READ filterOptions CONSTANT FINAL)
    Q_PROPERTY(DashboardHeaderViewModel *header READ header CONSTANT FINAL)
    Q_PROPERTY(DashboardFooterViewModel *footer READ footer CONSTANT FINAL)
    // Proofs are being loaded: the header and the reload are disabled, the grid shows its loading state.
    Q_PROPERTY(bool isLoadingProofs READ isLoadingProofs WRITE setIsLoadingProofs NOTIFY isLoadingProofsChanged FINAL)
    // A footer reload has just finished; the grid lowers it once it has scrolled.
    Q_PROPERTY(bool proofsReloaded READ proofsReloaded WRITE setProofsReloaded NOTIFY proofsReloadedChanged FINAL)
    // The last load of the proofs (all folders, or the footer's reload) failed; the lists are the
    // ones the dashboard had. A load that succeeds lowers it.
    Q_PROPERTY(bool proofsLoadFailed READ proofsLoadFailed NOTIFY proofsLoadFailedChanged FINAL)

public:
    explicit DashboardViewModel(Environment &environment, QObject *parent = nullptr);

    Environment *environment() const { return &m_environment; }

    ProofsModel *proofsModel() const { return m_proofsModel; }
    FilterOptions *filterOptions() const { return m_filterOptions; }
    DashboardHeaderViewModel *header() const { return m_header; }
    DashboardFooterViewModel *footer() const { return m_footer; }

    bool isLoadingProofs() const { return m_isLoadingProofs; }
    void setIsLoadingProofs(bool loading);
    bool proofsReloaded() const { return m_proofsReloaded; }
    void setProofsReloaded(bool reloaded);
    bool proofsLoadFailed() const { return m_proofsLoadFailed; }
    void setProofsLoadFailed(bool failed);

    // The grid's load of all folders when it appears: raises the loading flag, replaces the lists
    // whole and lowers it; a failed load lowers it too, keeps the lists and says it failed.
    Q_INVOKABLE void loadAllProofs();

signals:
    void isLoadingProofsChanged();
    void proofsReloadedChanged();
    void proofsLoadFailedChanged();

private:
    void refilter();

    Environment &m_environment;
    ProofsModel *m_proofsModel;
    FilterOptions *m_filterOptions;
    DashboardHeaderViewModel *m_header;
    DashboardFooterViewModel *m_footer;
    bool m_isLoadingProofs = false;
    bool m_proofsReloaded = false;
    bool m_proofsLoadFailed = false;
};
