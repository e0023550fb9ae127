#pragma once

#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

class QQuickWindow;

// Filters the events of the window that holds `scope`, and follows the item when it moves to
// another window. A subclass filters in eventFilter(), taking only events for window(). Main
// thread only.
class ScopeWindowFilter : public QObject
{
    Q_OBJECT
    QML_ANONYMOUS
    // Any item of the window to watch.
    Q_PROPERTY(QQuickItem *scope READ scope WRITE setScope NOTIFY scopeChanged FINAL)

public:
    QQuickItem *scope() const { return m_scope; }
    void setScope(QQuickItem *scope);

signals:
    void scopeChanged();

protected:
    explicit ScopeWindowFilter(QObject *parent = nullptr) : QObject(parent) {}

    QQuickWindow *window() const;
    // The watched window changed (or is gone): what was learnt of the last one no longer holds.
    virtual void watchedWindowChanged() {}

private:
    void watch(QQuickWindow *window);

    QPointer<QQuickItem> m_scope;
    QPointer<QQuickWindow> m_window;
};
