#include "HostControl.h"

#include "HostWindow.h"
#include "PanelArea.h"
#include "PanelProbe.h"

#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMenu>
#include <QMenuBar>
#include <QQuickWidget>
#include <QTest>
#include <QTimer>
#include <QWebEngineUrlScheme>
#include <QWindow>

HostControl::HostControl(HostWindow &window, QObject *parent) : QObject(parent), m_window(window) {}

bool HostControl::OpenPanel() { return m_window.panelArea()->openPanel(); }
void HostControl::ShowPanel() { m_window.panelArea()->showPanel(); }
void HostControl::HidePanel() { m_window.panelArea()->hidePanel(); }
void HostControl::ClosePanel() { m_window.panelArea()->closePanel(); }
// Queued on a zero timer, so the reply to Quit goes out before the window closes.
void HostControl::Quit() { QTimer::singleShot(0, &m_window, &QWidget::close); }
// Only asks: a missing item is a false answer, not a bus error.
bool HostControl::HasItem(const QString &objectName) { return PanelProbe::find(objectName) != nullptr; }
bool HostControl::ClickItem(const QString &objectName) { return answer(PanelProbe::click(objectName)); }
bool HostControl::ScrollIntoView(const QString &objectName) { return answer(PanelProbe::scrollIntoView(objectName)); }
bool HostControl::HoverItem(const QString &objectName) { return answer(PanelProbe::hover(objectName)); }

// A true result needs no extra reply; the returned value answers the call.
bool HostControl::answer(bool done)
{
    if (!done && calledFromDBus())
        sendErrorReply(QDBusError::Failed, PanelProbe::lastError());
    return done;
}

bool HostControl::refuse(const QString &why)
{
    if (calledFromDBus())
        sendErrorReply(QDBusError::Failed, why);
    return false;
}

QString HostControl::ItemProperty(const QString &objectName, const QString &property)
{
    return PanelProbe::property(objectName, property);
}

// Returns the probe's result as it is, without answer(), so a failed invoke reaches a bus caller
// as plain false.
bool HostControl::InvokeMethod(const QString &objectName, const QString &method)
{
    return PanelProbe::invoke(objectName, method);
}

bool HostControl::TypeText(const QString &objectName, const QString &text)
{
    return answer(PanelProbe::keyClicks(objectName, text));
}

bool HostControl::KeyClick(const QString &objectName, int key)
{
    // The int from the bus is cast to Qt::Key; an empty name sends the key to whatever has the
    // focus.
    return answer(objectName.isEmpty() ? PanelProbe::keyClickFocused(Qt::Key(key))
                                       : PanelProbe::keyClick(objectName, Qt::Key(key)));
}

bool HostControl::PressKeys(const QString &text)
{
    // Uses the application's focus window, not the panel, so the keys go where the editor's own
    // focus sends them.
    QWindow *window = QGuiApplication::focusWindow();
    if (!window)
        return refuse(QStringLiteral("no window of the editor has the keys"));
    // QTest::keyClick with a char picks the key for that character, which is why the text is
    // limited to Latin-1.
    for (const QChar c : text)
        QTest::keyClick(window, c.toLatin1());
    return true;
}

bool HostControl::ChooseMenuItem(const QString &menu, const QString &entry)
{
    // Menu texts carry '&' mnemonic marks, which are removed before comparing, so "&Window"
    // matches "Window".
    const auto named = [](const QList<QAction *> &actions, const QString &text) -> QAction * {
        for (QAction *action : actions)
            if (QString(action->text()).remove(u'&') == text)
                return action;
        return nullptr;
    };
    QMenuBar *bar = m_window.menuBar();
    QAction *title = named(bar->actions(), menu);
    // A bar action without a menu is a plain action, not a menu title, and is refused the same way
    // as a missing one.
    if (!title || !title->menu())
        return refuse(QStringLiteral("the editor has no menu %1").arg(menu));
    QAction *action = named(title->menu()->actions(), entry);
    if (!action)
        return refuse(QStringLiteral("the menu %1 has no entry %2").arg(menu, entry));
    // Well inside the 25 s a bus caller waits for its answer.
    constexpr int limitMs = 15'000;
    QMenu *opened = title->menu();
    // Presses at the centre of the title's place on the bar, as a pointer would.
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(title).center());
    // The menu opens on the press and takes the keys; the entry is chosen once it has them.
    if (!QTest::qWaitFor([&] { return opened->isVisible() && QGuiApplication::focusWindow() == opened->windowHandle(); },
                         limitMs))
        return refuse(QStringLiteral("the menu %1 did not open").arg(menu));
    // The entry is clicked only after the menu is shown and has the keys; the wait that follows
    // confirms the click closed it.
    QTest::mouseClick(opened, Qt::LeftButton, {}, opened->actionGeometry(action).center());
    if (!QTest::qWaitFor([&] { return !opened->isVisible(); }, limitMs))
        return refuse(QStringLiteral("the menu %1 did not close").arg(menu));
    // A window system gives the keys back to the editor's window as its menu closes; the off-screen
    // platform leaves them with the closed menu.
    QWindow *keys = QGuiApplication::focusWindow();
    // No focus window, or a hidden one such as the closed menu, means the keys must be brought
    // back by activating the editor's window.
    if (!keys || !keys->isVisible()) {
        m_window.activateWindow();
        // The wait ends as soon as the editor's window has the keys, or refuses after the same 15
        // s limit.
        if (!QTest::qWaitFor([&] { return QGuiApplication::focusWindow() == m_window.windowHandle(); }, limitMs))
            return refuse(QStringLiteral("the editor's window did not take the keys back"));
    }
    return true;
}

bool HostControl::Screenshot(const QString &path) { return PanelProbe::grabWidget(&m_window, path); }

bool HostControl::ScreenshotWindow(const QString &objectName, const QString &path)
{
    return PanelProbe::grabWindow(objectName, path);
}

QString HostControl::WindowPlacement(const QString &objectName)
{
    // qobject_cast yields null when the object found is not a QWindow, so a widget's name also
    // gives the empty answer.
    auto *window = qobject_cast<QWindow *>(PanelProbe::find(objectName));
    QWindow *editor = m_window.windowHandle();
    if (!window || !editor)
        return {};
    // A rectangle at (10, 20) sized 300 by 200 becomes [10,20,300,200].
    const auto rect = [](const QRect &r) { return QJsonArray{r.x(), r.y(), r.width(), r.height()}; };
    const QJsonObject placement{{QStringLiteral("geometry"), rect(window->geometry())},
                                {QStringLiteral("editor"), rect(editor->geometry())},
                                {QStringLiteral("dialog"), window->type() == Qt::Dialog},
                                {QStringLiteral("transientForEditor"), window->transientParent() == editor}};
    // QJsonObject orders its keys by name, so the text reads like
    // {"dialog":true,"editor":[...],"geometry":[...],"transientForEditor":true}.
    return QString::fromUtf8(QJsonDocument(placement).toJson(QJsonDocument::Compact));
}

QStringList HostControl::QuickWidgets()
{
    QStringList widgets;
    // allWidgets includes hidden and parentless widgets, so quick widgets left behind by closed
    // panels are listed too.
    for (QWidget *widget : QApplication::allWidgets())
        if (qobject_cast<QQuickWidget *>(widget))
            widgets.append(QStringLiteral("0x%1 %2")
                               .arg(quintptr(widget), 0, 16)
                               .arg(widget->isVisible() ? QStringLiteral("shown") : QStringLiteral("hidden")));
    return widgets;
}

bool HostControl::IsUrlSchemeRegistered(const QString &scheme)
{
    // schemeByName gives a scheme with an empty name when none is registered under that name, so
    // comparing the names tells whether the scheme is registered.
    return QWebEngineUrlScheme::schemeByName(scheme.toUtf8()).name() == scheme.toUtf8();
}

QString HostControl::HostInfoString()
{
    QWidget *panel = m_window.panelArea()->panel();
    // With no panel open the answer is an empty string.
    return panel ? panel->property("hostInfoString").toString() : QString();
}
