/*
 * Holds the download dialog's progress, feeds it from the environment's local notification centre
 * once the dialog appears, and formats it as a whole percentage.
 */
#include "DownloadProgressDialogModel.h"

#include "WorkflowExtension/Components/GivenOnce.h"
#include "WorkflowExtension/Controllers/Environment.h"
#include "WorkflowExtension/Extensions/WholePercent.h"
#include "Platform/NotificationCenter.h"

DownloadProgressDialogModel::DownloadProgressDialogModel(QObject *parent) : QObject(parent) {}

// Counts as complete at once, so a later setEnvironment is refused.
DownloadProgressDialogModel::DownloadProgressDialogModel(Environment &environment, QObject *parent)
    : QObject(parent), m_environment(&environment), m_complete(true)
{
}

void DownloadProgressDialogModel::setEnvironment(Environment *environment)
{
    if (!writeGivenOnce(this, m_complete, m_environment, environment, "environment"))
        return;
    emit environmentChanged();
}

void DownloadProgressDialogModel::componentComplete()
{
    m_complete = true;
    if (!m_environment)
        warnMissingDependency(this, "environment");
}

void DownloadProgressDialogModel::setProgress(double progress)
{
    // An exact comparison: only a different value is stored and announced.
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
    // Without an environment, appear does nothing.
    if (m_environment)
        observe(m_environment->services().localNotifications);
}

void DownloadProgressDialogModel::observe(Platform::NotificationCenter &center)
{
    // The same centre is observed only once, however often the dialog appears.
    if (m_observed == &center)
        return;
    m_observed = &center;
    center.addObserver(this, QStringLiteral("progress"), [this](const QString &, const QVariantMap &userInfo) {
        const QVariant value = userInfo.value(QStringLiteral("progress"));
        // Only a value whose type is exactly double is taken; an integer 50 or a string is
        // ignored.
        if (value.typeId() == QMetaType::Double)
            setProgress(value.toDouble());
    });
}
