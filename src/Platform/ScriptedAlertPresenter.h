#pragma once

#include "Platform/AlertPresenter.h"

#include <QList>

namespace Platform {

// Answers alerts from a script instead of asking anybody: for tests, and for the alert test mode
// of AlertPresenter (which also prints each alert). Records every alert it was shown.
class ScriptedAlertPresenter final : public AlertPresenter
{
public:
    struct Answer
    {
        QString button;              // title of the button to press; empty presses the default one
        bool tickSuppression = false; // ticks the box when the alert shows one
        bool clearSuppression = false; // clears a box that opens ticked
        bool unanswered = false;      // no button is pressed: the program ends under the alert (in the
                                      // test mode it stays open until then; else it returns at once)
    };

    // `printsAlerts`: the alert test mode of AlertPresenter.
    explicit ScriptedAlertPresenter(QList<Answer> answers = {}, bool printsAlerts = false);

    // The '|'-separated answer list of the test mode (see AlertPresenter).
    static QList<Answer> parseAnswers(const QString &script);

    void addAnswer(Answer answer) { m_answers.append(std::move(answer)); }
    const QList<Alert> &alerts() const { return m_alerts; }

    AlertAnswer present(const Alert &alert) override;

private:
    QList<Answer> m_answers;
    QList<Alert> m_alerts;
    bool m_printsAlerts;
};

} // namespace Platform
