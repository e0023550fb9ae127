/*
 * Keeps the event filter on the window that holds the scope item. The filter moves when the item
 * is replaced or when it changes window.
 */
#include "WorkflowExtension/Components/Buttons/ScopeWindowFilter.h"

#include <QQuickWindow>

void ScopeWindowFilter::setScope(QQuickItem *scope)
{
    if (m_scope == scope)
        return;
    if (m_scope)
        disconnect(m_scope, nullptr, this, nullptr);
    m_scope = scope;
    if (m_scope)
        connect(m_scope, &QQuickItem::windowChanged, this, &ScopeWindowFilter::watch);
    watch(m_scope ? m_scope->window() : nullptr);
    emit scopeChanged();
}

QQuickWindow *ScopeWindowFilter::window() const
{
    return m_window;
}

void ScopeWindowFilter::watch(QQuickWindow *window)
{
    if (m_window == window)
        return;
    if (m_window)
        m_window->removeEventFilter(this);
    m_window = window;
    // This runs before the filter is installed on the new window, so a subclass resets its state
    // before any of that window's events arrive.
    watchedWindowChanged();
    if (m_window)
        m_window->installEventFilter(this);
}
