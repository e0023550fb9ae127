/*
 * Answers the automation calls on the session bus by running work against the share menu. Each
 * share-menu action goes through answerAfterWork, which either runs the work and replies now or,
 * for a held method called over the bus, queues it with a copy of the call and its connection.
 * AnswerHeldCalls later runs that queue. A work returns no value on success or a failure text,
 * which becomes the script error reply.
 */
#include "AutomationService.h"

#include "ShareMenu.h"

#include "Platform/HostAutomationOverDBus.h"
#include "Platform/Log.h"

#include <QDBusConnection>
#include <QDBusMessage>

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

void AutomationService::HoldAnswers(const QString &method, bool hold)
{
    if (hold)
        m_heldMethods.insert(method);
    else
        m_heldMethods.remove(method);
}

void AutomationService::answerAfterWork(const QString &method, std::function<std::optional<QString>()> work)
{
    // A call that did not come over the bus is never held: it does its work at once, and answer()
    // sends nothing without a bus caller.
    if (!calledFromDBus() || !m_heldMethods.contains(method))
        return answer(work());
    // Tells Qt's bus adaptor not to reply when the slot returns; the queued lambda sends the reply
    // itself.
    setDelayedReply(true);
    Platform::printLine(QStringLiteral("standin-host: holding the answer to ") + method);
    // message() and connection() describe only the call being handled now, so the lambda keeps its
    // own copies to reply to this caller later.
    m_heldAnswers.append([call = message(), bus = connection(), work = std::move(work)] {
        const std::optional<QString> failure = work();
        bus.send(failure ? call.createErrorReply(Platform::HostAutomationBus::scriptErrorName(), *failure)
                         : call.createReply());
    });
}

void AutomationService::AnswerHeldCalls()
{
    // Takes the whole queue out before running it, so the member is empty afterwards and the loop
    // walks a list nothing else changes.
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
    // On success nothing is sent here; the adaptor's normal reply answers the call when the slot
    // returns.
    if (failure && calledFromDBus())
        sendErrorReply(Platform::HostAutomationBus::scriptErrorName(), *failure);
}
