#include "Platform/MessageBoxAlertPresenter.h"

#include "Platform/VisibleText.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPixmap>
#include <QPushButton>

namespace Platform {

namespace {

QMessageBox::Icon iconOf(AlertStyle style)
{
    switch (style) {
    case AlertStyle::warning: return QMessageBox::Warning;
    case AlertStyle::informational: return QMessageBox::Information;
    case AlertStyle::critical: return QMessageBox::Critical;
    }
    return QMessageBox::NoIcon;
}

// Quitting (QCoreApplication::quit()) closes every window before the event loops end, and a
// QMessageBox takes a close for its escape button, as if the user had chosen it. Hidden as the end
// begins, the box leaves its modal loop with no button pressed instead.
class ProgramEndWatch final : public QObject
{
public:
    explicit ProgramEndWatch(QMessageBox &box) : m_box(box) { QCoreApplication::instance()->installEventFilter(this); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Quit && watched == QCoreApplication::instance() && !m_box.clickedButton())
            m_box.hide();
        return false;
    }

private:
    QMessageBox &m_box;
};

} // namespace

AlertAnswer MessageBoxAlertPresenter::present(const Alert &alert)
{
    QMessageBox box;
    // Alert texts may quote the service or a file name: never let them render as rich text, nor
    // reorder the words around them.
    box.setTextFormat(Qt::PlainText);
    box.setText(visibleText(alert.messageText));
    if (!alert.informativeText.isEmpty()) {
        box.setInformativeText(visibleText(alert.informativeText));
        if (auto *label = box.findChild<QLabel *>(QStringLiteral("qt_msgbox_informativelabel")))
            label->setTextFormat(Qt::PlainText);
    }

    box.setIcon(iconOf(alert.style));
    if (!alert.iconFile.isEmpty()) {
        const QPixmap logo(alert.iconFile);
        if (!logo.isNull())
            box.setIconPixmap(logo);
    }

    // One role for all buttons keeps them in the order given.
    QList<QPushButton *> buttons;
    for (const QString &title : alert.buttons)
        buttons.append(box.addButton(title, QMessageBox::ActionRole));
    if (alert.hasDefaultButton())
        box.setDefaultButton(buttons.at(alert.defaultButton));
    // As on the desktop the suite comes from, Escape (and closing the window) chooses "Cancel".
    for (QPushButton *button : std::as_const(buttons))
        if (button->text() == u"Cancel")
            box.setEscapeButton(button);

    if (alert.showsSuppressionButton) {
        auto *suppression = new QCheckBox(alert.suppressionButtonTitle.isEmpty()
                                              ? QMessageBox::tr("Do not show this message again")
                                              : alert.suppressionButtonTitle);
        suppression->setChecked(alert.suppressionButtonChecked);
        box.setCheckBox(suppression);
    }

    {
        const ProgramEndWatch endWatch(box);
        box.exec();
    }

    // No button clicked: the program's end left the modal loop (or ended it as it began).
    const QAbstractButton *clicked = box.clickedButton();
    AlertAnswer answer;
    answer.button = !clicked ? -1 : buttons.isEmpty() ? 0 : int(buttons.indexOf(clicked));
    answer.suppressionChecked = box.checkBox() && box.checkBox()->isChecked();
    return answer;
}

} // namespace Platform
