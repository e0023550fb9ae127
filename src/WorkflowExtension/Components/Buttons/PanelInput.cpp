#include "WorkflowExtension/Components/Buttons/PanelInput.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QQuickWindow>
#include <QStyleHints>

PanelInput::PanelInput(QObject *parent) : ScopeWindowFilter(parent)
{
    m_clock.start();
}

void PanelInput::watchedWindowChanged()
{
    m_lastPress = -1;
    m_swallowing = false;
}

bool PanelInput::keepsDoubleClick(QPointF at) const
{
    QQuickItem *focus = window()->activeFocusItem();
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
    if (watched != window())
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
        // Each press of the series is measured against the one before (a triple click goes on).
        m_lastPress = now;
        m_lastPressAt = at;
        if (repeated && (m_swallowing || !keepsDoubleClick(at))) {
            m_swallowing = true;
            return true;
        }
        m_swallowing = false;
        return false;
    }
    case QEvent::MouseButtonDblClick:
        return m_swallowing;
    default: // the release
        if (!m_swallowing)
            return false;
        // A further press of the same series is swallowed in turn.
        m_swallowing = false;
        return true;
    }
}
