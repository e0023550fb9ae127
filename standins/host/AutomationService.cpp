#include "AutomationService.h"

#include "ShareMenu.h"

#include "Platform/HostAutomationOverDBus.h"
#include "Platform/Log.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QTimer>

AutomationService::AutomationService(ShareMenu &menu, QObject *parent) : QObject(parent), m_menu(menu)
{
    Platform::HostAutomationBus::registerTypes();
}

void AutomationService::ImportDestination(const QString &path)
{
    answerAfterWork(QStringLiteral("ImportDestination"), [this, path] { return m_menu.importDestination(path); });
}

void AutomationService::CheckShareMenuItem(const QString &title)
{
    answerAfterWork(QStringLiteral("CheckShareMenuItem"), [this, title] { return m_menu.check(title); });
}

void AutomationService::PickShareMenuItem(const QString &title)
{
    answerAfterWork(QStringLiteral("PickShareMenuItem"), [this, title] { return m_menu.pick(title); });
}

void AutomationService::SetAnswerDelay(const QString &method, int delayMs)
{
    if (delayMs == 0)
        m_answerDelays.remove(method);
    else
        m_answerDelays.insert(method, delayMs);
}

void AutomationService::answerAfterWork(const QString &method, std::function<std::optional<QString>()> work)
{
    const auto delay = m_answerDelays.constFind(method);
    if (!calledFromDBus() || delay == m_answerDelays.constEnd())
        return answer(work());
    setDelayedReply(true);
    Platform::printLine(QStringLiteral("standin-host: holding the answer to ") + method);
    auto answerLater = [call = message(), bus = connection(), work = std::move(work)] {
        const std::optional<QString> failure = work();
        bus.send(failure ? call.createErrorReply(Platform::HostAutomationBus::scriptErrorName(), *failure)
                         : call.createReply());
    };
    if (*delay < 0)
        m_heldAnswers.append(answerLater);
    else
        QTimer::singleShot(*delay, this, answerLater);
}

void AutomationService::AnswerHeldCalls()
{
    for (const auto &answerNow : std::exchange(m_heldAnswers, {}))
        answerNow();
}

QList<Platform::ShareMenuItem> AutomationService::ShareMenuItems() const
{
    return m_menu.items();
}

void AutomationService::AddShareMenuItem(const QString &title, bool enabled)
{
    m_menu.addItem(title, enabled);
}

void AutomationService::RemoveShareMenuItems()
{
    m_menu.removeAllItems();
}

QStringList AutomationService::OpenedShareDialogs() const
{
    return m_menu.openedShareDialogs();
}

void AutomationService::answer(const std::optional<QString> &failure)
{
    if (failure && calledFromDBus())
        sendErrorReply(Platform::HostAutomationBus::scriptErrorName(), *failure);
}
