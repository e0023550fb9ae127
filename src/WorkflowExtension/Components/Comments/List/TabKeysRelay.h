#pragma once

#include "WorkflowExtension/Components/Buttons/ScopeWindowFilter.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

// Offers Tab and Shift+Tab to QML before Qt Quick's focus chain takes them, while the keys' focus
// lies inside `scope` or the chain's next stop does. A view that builds its rows as they come into
// sight steps its own rows in order this way, into rows not built yet too: Qt Quick's chain knows
// only the items that exist, in the order they were made. A handler that moves the focus itself
// sets `accepted`; otherwise the chain goes on as usual. Main thread only.
class TabKeysRelay : public ScopeWindowFilter
{
    Q_OBJECT
    QML_ELEMENT
    // Set by a handler of tabPressed or entering that moved the focus.
    Q_PROPERTY(bool accepted MEMBER m_accepted FINAL)

public:
    explicit TabKeysRelay(QObject *parent = nullptr) : ScopeWindowFilter(parent) {}

signals:
    // Tab (`forward`) or Shift+Tab with the focus on `from`, inside the scope.
    void tabPressed(bool forward, QQuickItem *from);
    // Tab or Shift+Tab from outside the scope, whose chain would go into it next.
    void entering(bool forward);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool m_accepted = false;
};
