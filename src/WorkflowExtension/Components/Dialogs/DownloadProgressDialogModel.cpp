#include "DownloadProgressDialogModel.h"

#include "WorkflowExtension/Controllers/Environment.h"
#include "WorkflowExtension/Extensions/WholePercent.h"
#include "Platform/NotificationCenter.h"

DownloadProgressDialogModel::DownloadProgressDialogModel(QObject *parent) : QObject(parent) {}

DownloadProgressDialogModel::DownloadProgressDialogModel(Environment &environment, QObject *parent)
    : QObject(parent), m_environment(&environment), m_complete(true)
{
}

void DownloadProgressDialogModel::setEnvironment(Environment *environment)
{
    if (environment == m_environment)
        return;
    if (m_complete) {
        qWarning("DownloadProgressDialogModel: the environment is taken at creation only; this one is ignored");
        return;
    }
    m_environment = environment;
    emit environmentChanged();
}

void DownloadProgressDialogModel::componentComplete()
{
    m_complete = true;
    if (!m_environment)
        qWarning("DownloadProgressDialogModel: made without an environment; it shows no progress");
}

void DownloadProgressDialogModel::setProgress(double progress)
{
    if (progress == m_progress)
        return;
    m_progress = progress;
    emit progressChanged();
}

QString DownloadProgressDialogModel::percentText() const
{
    return QString::number(wholePercent(m_progress)) + u'%';
}

void DownloadProgressDialogModel::appear()
{
    if (m_environment)
        observe(m_environment->services().localNotifications);
}

void DownloadProgressDialogModel::observe(Platform::NotificationCenter &center)
{
    if (m_observed == &center)
        return;
    m_observed = &center;
    center.addObserver(this, QStringLiteral("progress"), [this](const QString &, const QVariantMap &userInfo) {
        const QVariant value = userInfo.value(QStringLiteral("progress"));
        if (value.typeId() == QMetaType::Double)
            setProgress(value.toDouble());
    });
}
