#pragma once

#include "Platform/HostAutomation.h"

#include <QDBusContext>
#include <QObject>
#include <QSet>
#include <QStringList>

#include <functional>
#include <optional>

class ShareMenu;

// The editor's automation on the session bus, as the suite's scripts use it; failures answer with the
// script error of Platform::HostAutomationBus. The Add/Remove/Opened calls set up and read the menu
// for tests; HoldAnswers makes the editor slow to answer, as a busy one is.
class AutomationService : public QObject, protected QDBusContext
{
    Q_OBJECT

public:
    explicit AutomationService(ShareMenu &menu, QObject *parent = nullptr);

public slots:
    void ImportDestination(const QString &path);
    void CheckShareMenuItem(const QString &title);
    void PickShareMenuItem(const QString &title);
    QList<Platform::ShareMenuItem> ShareMenuItems() const;

    void AddShareMenuItem(const QString &title, bool enabled);
    void RemoveShareMenuItems();
    QStringList OpenedShareDialogs() const;
    // From now on `method` (ImportDestination, CheckShareMenuItem or PickShareMenuItem) does its work and
    // answers only on AnswerHeldCalls() while `hold`, at once again without it. Each held call prints
    // "standin-host: holding the answer to <method>".
    void HoldAnswers(const QString &method, bool hold);
    // Does the work of the held calls and answers them, in the order they came.
    void AnswerHeldCalls();

private:
    // Does the work and answers now, or both later while `method` is held.
    void answerAfterWork(const QString &method, std::function<std::optional<QString>()> work);
    void answer(const std::optional<QString> &failure);

    QSet<QString> m_heldMethods;
    QList<std::function<void()>> m_heldAnswers;

    ShareMenu &m_menu;
};
