#include "HostControl.h"

#include "HostWindow.h"
#include "PanelArea.h"
#include "PanelProbe.h"

#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QQuickWidget>
#include <QTimer>
#include <QWebEngineUrlScheme>
#include <QWindow>

HostControl::HostControl(HostWindow &window, QObject *parent) : QObject(parent), m_window(window) {}

bool HostControl::OpenPanel() { return m_window.panelArea()->openPanel(); }
void HostControl::ShowPanel() { m_window.panelArea()->showPanel(); }
void HostControl::HidePanel() { m_window.panelArea()->hidePanel(); }
void HostControl::ClosePanel() { m_window.panelArea()->closePanel(); }
void HostControl::Quit() { QTimer::singleShot(0, &m_window, &QWidget::close); }
bool HostControl::HasItem(const QString &objectName) { return PanelProbe::find(objectName) != nullptr; }
bool HostControl::ClickItem(const QString &objectName) { return answer(PanelProbe::click(objectName)); }
bool HostControl::ScrollIntoView(const QString &objectName) { return answer(PanelProbe::scrollIntoView(objectName)); }
bool HostControl::HoverItem(const QString &objectName) { return answer(PanelProbe::hover(objectName)); }

bool HostControl::answer(bool done)
{
    if (!done && calledFromDBus())
        sendErrorReply(QDBusError::Failed, PanelProbe::lastError());
    return done;
}

QString HostControl::ItemProperty(const QString &objectName, const QString &property)
{
    return PanelProbe::property(objectName, property);
}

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
    return answer(objectName.isEmpty() ? PanelProbe::keyClickFocused(Qt::Key(key))
                                       : PanelProbe::keyClick(objectName, Qt::Key(key)));
}

bool HostControl::Screenshot(const QString &path) { return PanelProbe::grabWidget(&m_window, path); }

bool HostControl::ScreenshotWindow(const QString &objectName, const QString &path)
{
    return PanelProbe::grabWindow(objectName, path);
}

QString HostControl::WindowPlacement(const QString &objectName)
{
    auto *window = qobject_cast<QWindow *>(PanelProbe::find(objectName));
    QWindow *editor = m_window.windowHandle();
    if (!window || !editor)
        return {};
    const auto rect = [](const QRect &r) { return QJsonArray{r.x(), r.y(), r.width(), r.height()}; };
    const QJsonObject placement{{QStringLiteral("geometry"), rect(window->geometry())},
                                {QStringLiteral("editor"), rect(editor->geometry())},
                                {QStringLiteral("dialog"), window->type() == Qt::Dialog},
                                {QStringLiteral("transientForEditor"), window->transientParent() == editor}};
    return QString::fromUtf8(QJsonDocument(placement).toJson(QJsonDocument::Compact));
}

QStringList HostControl::QuickWidgets()
{
    QStringList widgets;
    for (QWidget *widget : QApplication::allWidgets())
        if (qobject_cast<QQuickWidget *>(widget))
            widgets.append(QStringLiteral("0x%1 %2")
                               .arg(quintptr(widget), 0, 16)
                               .arg(widget->isVisible() ? QStringLiteral("shown") : QStringLiteral("hidden")));
    return widgets;
}

bool HostControl::IsUrlSchemeRegistered(const QString &scheme)
{
    return QWebEngineUrlScheme::schemeByName(scheme.toUtf8()).name() == scheme.toUtf8();
}

QString HostControl::HostInfoString()
{
    QWidget *panel = m_window.panelArea()->panel();
    return panel ? panel->property("hostInfoString").toString() : QString();
}
