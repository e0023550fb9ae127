/*
 * Chooses the process's alert presenter: a replacement given to setProcessPresenter, otherwise a
 * built-in one made once. The built-in presenter is the scripted one when the test variable is
 * set, and a message box otherwise.
 */
#include "Platform/AlertPresenter.h"

#include "Platform/MessageBoxAlertPresenter.h"
#include "Platform/ScriptedAlertPresenter.h"

namespace Platform {

namespace {

constexpr char testAnswersVariable[] = "QUORVELLA_ALERT_TEST_ANSWERS";

AlertPresenter *replacement = nullptr;

AlertPresenter &builtInPresenter()
{
    // Made on first use and never deleted; the variable is read only then, so setting it later
    // changes nothing.
    static AlertPresenter *const presenter = []() -> AlertPresenter * {
        if (qEnvironmentVariableIsSet(testAnswersVariable))
            return new ScriptedAlertPresenter(
                ScriptedAlertPresenter::parseAnswers(qEnvironmentVariable(testAnswersVariable)), true);
        return new MessageBoxAlertPresenter;
    }();
    return *presenter;
}

} // namespace

AlertPresenter &AlertPresenter::processPresenter()
{
    return replacement ? *replacement : builtInPresenter();
}

void AlertPresenter::setProcessPresenter(AlertPresenter *presenter)
{
    replacement = presenter;
}

} // namespace Platform
