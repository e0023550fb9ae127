/*
 * Answers alerts from a queue of scripted answers and, in print mode, writes each alert with its
 * answer as one compact JSON line. present records the alert, takes the next answer, turns it into
 * a button index and a suppression state, then prints. parseAnswers builds that queue from the
 * test mode's '|'-separated text.
 */
#include "Platform/ScriptedAlertPresenter.h"

#include "Platform/Log.h"

#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace Platform {

namespace {

// Reported as the pressed title when an alert names no buttons of its own.
const QString platformDefaultTitle = QStringLiteral("OK");

QString styleName(AlertStyle style)
{
    switch (style) {
    case AlertStyle::warning: return QStringLiteral("warning");
    case AlertStyle::informational: return QStringLiteral("informational");
    case AlertStyle::critical: return QStringLiteral("critical");
    }
    return {};
}

// The button Return chooses: the named default, else the first (the platform's own when none).
int defaultIndex(const Alert &alert)
{
    return alert.hasDefaultButton() ? alert.defaultButton : 0;
}

// Empty for an alert left unanswered.
QString titleAt(const Alert &alert, int index)
{
    if (index < 0)
        return {};
    // With no buttons, any answered index reports the platform title: index 0 on a button-less
    // alert prints "OK".
    return alert.buttons.isEmpty() ? platformDefaultTitle : alert.buttons.at(index);
}

void print(const Alert &alert, const AlertAnswer &answer)
{
    // defaultButton is empty when none is named, and pressed is empty for an unanswered alert.
    const QJsonObject line{
        {QStringLiteral("style"), styleName(alert.style)},
        {QStringLiteral("messageText"), alert.messageText},
        {QStringLiteral("informativeText"), alert.informativeText},
        {QStringLiteral("buttons"), QJsonArray::fromStringList(alert.buttons)},
        {QStringLiteral("defaultButton"), alert.hasDefaultButton() ? alert.buttons.at(alert.defaultButton) : QString()},
        {QStringLiteral("showsSuppressionButton"), alert.showsSuppressionButton},
        {QStringLiteral("pressed"), titleAt(alert, answer.button)},
        {QStringLiteral("suppressed"), answer.suppressionChecked},
    };
    printLine(QStringLiteral("Alert: ") + QString::fromUtf8(QJsonDocument(line).toJson(QJsonDocument::Compact)));
}

} // namespace

ScriptedAlertPresenter::ScriptedAlertPresenter(QList<Answer> answers, bool printsAlerts)
    : m_answers(std::move(answers)), m_printsAlerts(printsAlerts)
{
}

QList<ScriptedAlertPresenter::Answer> ScriptedAlertPresenter::parseAnswers(const QString &script)
{
    static const QString suppressSuffix = QStringLiteral("+suppress");
    static const QString clearSuffix = QStringLiteral("+clear");
    static const QString unanswered = QStringLiteral("wait");
    QList<Answer> answers;
    if (script.isEmpty())
        return answers;
    // "Delete+suppress|wait|default+clear" gives three answers: press Delete and tick the box;
    // leave unanswered; press the default and clear the box.
    for (QString entry : script.split(u'|')) {
        Answer answer;
        // Matched whole and before the suffixes, so "wait+suppress" names a button titled "wait".
        if (entry == unanswered) {
            answer.unanswered = true;
            answers.append(answer);
            continue;
        }
        // Only the last suffix is taken off: "X+clear+suppress" ticks the box and names a button
        // "X+clear".
        if (entry.endsWith(suppressSuffix)) {
            answer.tickSuppression = true;
            entry.chop(suppressSuffix.size());
        } else if (entry.endsWith(clearSuffix)) {
            answer.clearSuppression = true;
            entry.chop(clearSuffix.size());
        }
        // "default" and an empty entry (as in "a||b") both leave the title empty, which presses
        // the default button.
        if (entry != QLatin1String("default"))
            answer.button = entry;
        answers.append(answer);
    }
    return answers;
}

AlertAnswer ScriptedAlertPresenter::present(const Alert &alert)
{
    m_alerts.append(alert);
    // With the queue used up, an empty answer presses the default and keeps the box as it opens.
    const Answer scripted = m_answers.isEmpty() ? Answer{} : m_answers.takeFirst();

    AlertAnswer answer;
    if (scripted.unanswered) {
        // As a user who is away: in the alert test mode the alert stays up, its modal loop running,
        // until the program ends. Elsewhere it comes back at once, as that end brings it back.
        answer.button = -1;
        if (m_printsAlerts) {
            print(alert, answer);
            QEventLoop().exec();
        }
        return answer;
    }
    // A title the alert does not have falls back to the default: "Save" against Cancel and Delete
    // presses the default button.
    const qsizetype named = scripted.button.isEmpty() ? -1 : alert.buttons.indexOf(scripted.button);
    answer.button = named >= 0 ? int(named) : defaultIndex(alert);
    // A box that opens ticked stays ticked unless cleared; a scripted tick wins either way. An
    // alert showing no box always reports it unticked.
    const bool ticked = scripted.tickSuppression || (alert.suppressionButtonChecked && !scripted.clearSuppression);
    answer.suppressionChecked = alert.showsSuppressionButton && ticked;

    if (m_printsAlerts)
        print(alert, answer);
    return answer;
}

} // namespace Platform
