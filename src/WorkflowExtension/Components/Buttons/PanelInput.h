#pragma once

#include "WorkflowExtension/Components/Buttons/ScopeWindowFilter.h"

#include <QElapsedTimer>
#include <QObject>
#include <QPointF>
#include <QtQml/qqmlregistration.h>

// The panel's window-wide input rules.
//
// A double click, or a triple click, acts once, whatever lies under the pointer. Every press
// after the first of one series (a left press that follows the one before within the
// double-click interval and distance) reaches no control, nor does its release: a click that
// moves, hides or replaces its control (a Done box in the Done view, a banner's close button)
// would otherwise land the next press on whatever slid under the pointer, and one that stays (the
// logo) would act again. Text the first click put the keys in keeps its double and triple clicks
// (a word's, a line's selection). Times come from the program's
// own clock: the editor's widget hands its events over without theirs.
//
// `fromKeys` tells whether the keys (rather than a pointer button) gave the last press, for a view
// that comes in place of another to show where the keys are (its focus ring) when they brought it.
// Main thread only.
class PanelInput : public ScopeWindowFilter
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool fromKeys READ fromKeys NOTIFY fromKeysChanged FINAL)

public:
    explicit PanelInput(QObject *parent = nullptr);

    bool fromKeys() const { return m_fromKeys; }

signals:
    void fromKeysChanged();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void watchedWindowChanged() override;

private:
    bool keepsDoubleClick(QPointF at) const;
    void setFromKeys(bool fromKeys);

    QElapsedTimer m_clock;
    qint64 m_lastPress = -1;
    QPointF m_lastPressAt;
    // Between a swallowed press and its release.
    bool m_swallowing = false;
    bool m_fromKeys = false;
};
