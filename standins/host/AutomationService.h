#pragma once

#include "Platform/HostAutomation.h"

#include <QDBusContext>
#include <QHash>
#include <QObject>
#include <QStringList>

#include <functional>
#include <optional>

class ShareMenu;

// The editor's automation on the session bus, as the suite's scripts use it; failures answer with the
// script error of Platform::HostAutomationBus. The Add/Remove/Opened calls set up and read the menu
// for tests; SetAnswerDelay makes the editor slow to answer, as a busy one is.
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
    // answers `delayMs` after a call arrives; a negative delay: only on AnswerHeldCalls(); 0: at once
    // again. Each held call prints "standin-host: holding the answer to <method>".
    void SetAnswerDelay(const QString &method, int delayMs);
    // Does the work of the calls held without a delay and answers them, in the order they came.
    void AnswerHeldCalls();

private:
    // Does the work and answers now, or both later when a delay is set for `method`.
    void answerAfterWork(const QString &method, std::function<std::optional<QString>()> work);
    void answer(const std::optional<QString> &failure);

    QHash<QString, int> m_answerDelays;
    QList<std::function<void()>> m_heldAnswers;

    ShareMenu &m_menu;
};
