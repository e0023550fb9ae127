#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <functional>

class CommentsPanelViewModel;
class DashboardViewModel;
class Environment;
struct ExtensionServices;

// The signed-in split view: owns the app-wide state of one sign-in and the view-models of its two
// panes, lays out the dashboard and the comments panel, arms the readiness flag and checks access to
// the privacy database when it appears.
class ContentViewModel : public QObject
{
    Q_OBJECT
    Q_MOC_INCLUDE("WorkflowExtension/Controllers/Environment.h")
    Q_MOC_INCLUDE("WorkflowExtension/Components/Dashboard/DashboardViewModel.h")
    Q_MOC_INCLUDE("WorkflowExtension/Components/Comments/CommentsPanelViewModel.h")
    QML_ELEMENT
    QML_UNCREATABLE("Made by the root view")
    Q_PROPERTY(Environment *environment READ environment CONSTANT FINAL)
    Q_PROPERTY(DashboardViewModel *dashboard READ dashboard CONSTANT FINAL)
    Q_PROPERTY(CommentsPanelViewModel *commentsPanel READ commentsPanel CONSTANT FINAL)
    Q_PROPERTY(double minimumPaneWidth READ minimumPaneWidth CONSTANT FINAL)
    // The dashboard's width as the user last left the divider; negative until it is dragged.
    Q_PROPERTY(double chosenDashboardWidth READ chosenDashboardWidth WRITE setChosenDashboardWidth NOTIFY
                   chosenDashboardWidthChanged FINAL)

public:
    static constexpr double widthThreshold = 1000;
    static constexpr double paneMinimumWidth = 300;
    static constexpr int readinessDelayMs = 5000;

    // Runs `action` once, `delayMs` from now, while `context` lives.
    using Scheduler = std::function<void(int delayMs, QObject *context, std::function<void()> action)>;
    // Whether the file can be read by this process.
    using ReadableProbe = std::function<bool(const QString &path)>;

    // `privacyDatabase`: the file whose readability stands for full disk access; empty counts as
    // readable (QUORVELLA_PRIVACY_DATABASE when the default constructor arguments are used).
    ContentViewModel(const ExtensionServices &services, QObject *parent = nullptr);
    ContentViewModel(const ExtensionServices &services, QString privacyDatabase, Scheduler scheduler,
                     ReadableProbe readable, QObject *parent = nullptr);
    ~ContentViewModel() override;

    Environment *environment() const { return m_environment; }
    DashboardViewModel *dashboard() const { return m_dashboard; }
    CommentsPanelViewModel *commentsPanel() const { return m_commentsPanel; }
    double minimumPaneWidth() const { return paneMinimumWidth; }

    struct Widths
    {
        double dashboard;
        double comments;
        friend bool operator==(const Widths &, const Widths &) = default;
    };
    // The panes' ideal widths for a view `width` wide.
    static Widths idealWidths(double width);
    // The dashboard's width in a view `width` wide whose divider takes `dividerWidth`; the comments
    // pane takes the rest. The ideal width, or the `chosen` one (when not negative), is only a
    // preference: whenever the view is at least both minimums wide, each pane keeps its minimum
    // and both stay inside the view.
    Q_INVOKABLE static double dashboardWidth(double width, double dividerWidth, double chosen = -1);

    double chosenDashboardWidth() const { return m_chosenDashboardWidth; }
    void setChosenDashboardWidth(double width);

    // The view appeared: readiness in 5 s, then the privacy check (its alert runs modally after
    // this returns).
    Q_INVOKABLE void appeared();

    static QString defaultPrivacyDatabase();

signals:
    void chosenDashboardWidthChanged();

private:
    void checkFullDiskAccess();

    const ExtensionServices &m_services;
    Environment *m_environment;
    DashboardViewModel *m_dashboard;
    CommentsPanelViewModel *m_commentsPanel;
    QString m_privacyDatabase;
    Scheduler m_scheduler;
    ReadableProbe m_readable;
    double m_chosenDashboardWidth = -1;
};
