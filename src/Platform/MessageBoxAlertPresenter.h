#pragma once

#include "Platform/AlertPresenter.h"

namespace Platform {

// The real alert: a modal QMessageBox, with a check box for suppression. Needs a QApplication.
class MessageBoxAlertPresenter final : public AlertPresenter
{
public:
    AlertAnswer present(const Alert &alert) override;
};

} // namespace Platform
