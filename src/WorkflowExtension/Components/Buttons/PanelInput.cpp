#include "WorkflowExtension/Components/Buttons/PanelInput.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QQuickWindow>
#include <QStyleHints>

PanelInput::PanelInput(QObject *parent) : QObject(parent)
{
    m_clock.start();
}

void PanelInput::setScope(QQuickItem *scope)
{
    if (m_scope == scope)
        return;
    if (m_scope)
        disconnect(m_scope, nullptr, this, nullptr);
    m_scope = scope;
    if (m_scope)
        connect(m_scope, &QQuickItem::windowChanged, this, &PanelInput::watch);
    watch(m_scope ? m_scope->window() : nullptr);
    emit scopeChanged();
}

void PanelInput::watch(QQuickWindow *window)
{
    if (m_window == window)
        return;
    if (m_window)
        m_window->removeEventFilter(this);
    m_window = window;
    m_lastPress = -1;
    m_swallowing = false;
    if (m_window)
        m_window->installEventFilter(this);
}

bool PanelInput::keepsDoubleClick(QPointF at) const
{
    QQuickItem *focus = m_window->activeFocusItem();
    if (!focus || !(focus->inherits("QQuickTextInput") || focus->inherits("QQuickTextEdit")))
        return false;
    return focus->contains(focus->mapFromScene(at));
}

void PanelInput::setFromKeys(bool fromKeys)
{
    if (m_fromKeys == fromKeys)
        return;
    m_fromKeys = fromKeys;
    emit fromKeysChanged();
}

bool PanelInput::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_window)
        return false;
    const QEvent::Type type = event->type();
    if (type == QEvent::KeyPress)
        setFromKeys(true);
    else if (type == QEvent::MouseButtonPress)
        setFromKeys(false);
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonRelease && type != QEvent::MouseButtonDblClick)
        return false;
    const auto *mouse = static_cast<QMouseEvent *>(event);
    if (mouse->button() != Qt::LeftButton) {
        if (type == QEvent::MouseButtonPress)
            m_lastPress = -1; // another button in between: no double click
        return false;
    }
    const QPointF at = mouse->scenePosition();
    switch (type) {
    case QEvent::MouseButtonPress: {
        // The widget may hand the second press over twice (as a press, then with its double
        // click): both are measured against the first.
        const QStyleHints *hints = QGuiApplication::styleHints();
        const qint64 now = m_clock.elapsed();
        const qreal near = hints->mouseDoubleClickDistance();
        const bool repeated = m_lastPress >= 0 && now - m_lastPress < hints->mouseDoubleClickInterval()
                              && qAbs(at.x() - m_lastPressAt.x()) <= near && qAbs(at.y() - m_lastPressAt.y()) <= near;
        if (repeated && (m_swallowing || !keepsDoubleClick(at))) {
            m_swallowing = true;
            return true;
        }
        m_swallowing = false;
        m_lastPress = now;
        m_lastPressAt = at;
        return false;
    }
    case QEvent::MouseButtonDblClick:
        return m_swallowing;
    default: // the release
        if (!m_swallowing)
            return false;
        // A third click counts anew.
        m_swallowing = false;
        m_lastPress = -1;
        return true;
    }
}
