/*
 * Filters key presses on the scope's window and relays Tab and Shift+Tab to QML as tabPressed
 * (focus inside the scope) or entering (the chain's next item is inside it). The key is consumed
 * only if a handler set `accepted` during the emit.
 */
#include "WorkflowExtension/Components/Comments/List/TabKeysRelay.h"

#include <QKeyEvent>
#include <QQuickWindow>

bool TabKeysRelay::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress || watched != window() || !scope())
        return false;
    const auto *key = static_cast<QKeyEvent *>(event);
    // Tab with Ctrl or Alt is left to the window as usual.
    if (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier))
        return false;
    // Shift+Tab may arrive as Backtab or as Tab with Shift held; both count as backward.
    const bool backward = key->key() == Qt::Key_Backtab || (key->key() == Qt::Key_Tab && (key->modifiers() & Qt::ShiftModifier));
    if (!backward && key->key() != Qt::Key_Tab)
        return false;
    QQuickItem *focus = window()->activeFocusItem();
    if (!focus)
        return false;
    // Cleared before emitting because handlers run during the emit and set it. The exchange
    // returns their answer and leaves the flag cleared for the next key.
    m_accepted = false;
    if (scope()->isAncestorOf(focus)) {
        emit tabPressed(!backward, focus);
    } else {
        QQuickItem *next = focus->nextItemInFocusChain(!backward);
        if (next && scope()->isAncestorOf(next))
            emit entering(!backward);
    }
    return std::exchange(m_accepted, false);
}
