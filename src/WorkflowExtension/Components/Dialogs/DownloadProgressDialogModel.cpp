#include "DownloadProgressDialogModel.h"

#include "WorkflowExtension/Controllers/Environment.h"
#include "Platform/NotificationCenter.h"

#include <cmath>

DownloadProgressDialogModel::DownloadProgressDialogModel(QObject *parent) : QObject(parent) {}

void DownloadProgressDialogModel::setEnvironment(Environment *environment)
{
    if (environment == m_environment)
        return;
    m_environment = environment;
    emit environmentChanged();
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
    const double whole = std::isfinite(m_progress) ? std::trunc(m_progress) : 0;
    return QString::number(qint64(whole)) + u'%';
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
