#pragma once

#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QString>
#include <QtQml/qqmlregistration.h>

class Environment;

namespace Platform {
class NotificationCenter;
} // namespace Platform

// The download dialog's percentage, fed by the process's "progress" notifications whose user
// information holds a floating-point "progress"; anything else is ignored. Nothing in the panel
// shows the dialog or posts "progress". QML makes it with its environment.
class DownloadProgressDialogModel : public QObject, public QQmlParserStatus
{
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)
    Q_MOC_INCLUDE("WorkflowExtension/Controllers/Environment.h")
    // Written once, at creation.
    Q_PROPERTY(Environment *environment READ environment WRITE setEnvironment NOTIFY environmentChanged REQUIRED FINAL)
    Q_PROPERTY(double progress READ progress WRITE setProgress NOTIFY progressChanged FINAL)
    // The whole percentage, cut toward zero, and "%".
    Q_PROPERTY(QString percentText READ percentText NOTIFY progressChanged FINAL)

public:
    explicit DownloadProgressDialogModel(QObject *parent = nullptr);
    // The environment outlives the model.
    explicit DownloadProgressDialogModel(Environment &environment, QObject *parent = nullptr);

    Environment *environment() const { return m_environment; }
    // Taken before completion only; a later write is refused with a warning.
    void setEnvironment(Environment *environment);

    void classBegin() override {}
    void componentComplete() override;

    double progress() const { return m_progress; }
    void setProgress(double progress);
    QString percentText() const;

    // The dialog is shown: listens to "progress" from then on (once, however often it is shown).
    Q_INVOKABLE void appear();
    // Listens on `center` (tests; the environment's centre otherwise).
    void observe(Platform::NotificationCenter &center);

signals:
    void environmentChanged();
    void progressChanged();

private:
    QPointer<Environment> m_environment;
    QPointer<Platform::NotificationCenter> m_observed;
    double m_progress = 0;
    bool m_complete = false;
};
