#include "WorkflowExtension/Components/Comments/List/TabKeysRelay.h"

#include <QKeyEvent>
#include <QQuickWindow>

void TabKeysRelay::setScope(QQuickItem *scope)
{
    if (m_scope == scope)
        return;
    if (m_scope)
        disconnect(m_scope, nullptr, this, nullptr);
    m_scope = scope;
    if (m_scope)
        connect(m_scope, &QQuickItem::windowChanged, this, &TabKeysRelay::watch);
    watch(m_scope ? m_scope->window() : nullptr);
    emit scopeChanged();
}

void TabKeysRelay::watch(QQuickWindow *window)
{
    if (m_window == window)
        return;
    if (m_window)
        m_window->removeEventFilter(this);
    m_window = window;
    if (m_window)
        m_window->installEventFilter(this);
}

bool TabKeysRelay::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress || watched != m_window || !m_scope)
        return false;
    const auto *key = static_cast<QKeyEvent *>(event);
    if (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier))
        return false;
    const bool backward = key->key() == Qt::Key_Backtab || (key->key() == Qt::Key_Tab && (key->modifiers() & Qt::ShiftModifier));
    if (!backward && key->key() != Qt::Key_Tab)
        return false;
    QQuickItem *focus = m_window->activeFocusItem();
    if (!focus)
        return false;
    m_accepted = false;
    if (m_scope->isAncestorOf(focus)) {
        emit tabPressed(!backward, focus);
    } else {
        QQuickItem *next = focus->nextItemInFocusChain(!backward);
        if (next && m_scope->isAncestorOf(next))
            emit entering(!backward);
    }
    return std::exchange(m_accepted, false);
}
