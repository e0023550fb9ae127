#pragma once

#include <QObject>
#include <QtQml/qqmlinfo.h>

// The write of a dependency that a view-model made by QML takes at creation. While QML creates the
// object, a binding may write it more than once (its default first, then the value); once the
// view-model is wired or complete (`settled`), the same value again changes nothing (a binding
// re-evaluated on teardown writes the null its guard already holds) and any other value is refused
// with a warning that names the property. True when the value was taken.
template <typename Slot, typename Value>
bool writeGivenOnce(const QObject *owner, bool settled, Slot &slot, const Value &value, const char *property)
{
    if (slot == value)
        return false;
    if (settled) {
        qmlWarning(owner) << owner->metaObject()->className() << "." << property
                          << " is given once, at creation: a later value is refused";
        return false;
    }
    slot = value;
    return true;
}

// The warning of a view-model completed without one of its dependencies; it then stays inert.
inline void warnMissingDependency(const QObject *owner, const char *property)
{
    qmlWarning(owner) << owner->metaObject()->className() << " was made without its " << property
                      << ": it shows nothing and does nothing";
}
