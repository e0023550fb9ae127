#pragma once

#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QString>

class QQuickItem;

namespace Platform {

class PlainToolTipAttached;

// The tooltip of any item, as plain text, reached as the attached ToolTip is:
//     PlainToolTip.visible: hover.hovered
//     PlainToolTip.text: name
//     PlainToolTip.delay: 600
// Items hold no popup of their own: each window has one tooltip (PlainToolTipPopup.qml), made the
// first time an item of it asks to show one, that the item asking takes over (its text, its place).
class PlainToolTip : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("PlainToolTip is used only as an attached property")
    QML_ATTACHED(PlainToolTipAttached)

public:
    static PlainToolTipAttached *qmlAttachedProperties(QObject *object);
};

class PlainToolTipAttached : public QObject
{
    Q_OBJECT
    QML_ANONYMOUS
    // What the tooltip shows, as plain text.
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY textChanged FINAL)
    // Whether the item wants its tooltip shown (after `delay`); false hides it unless another item
    // has taken the window's tooltip since.
    Q_PROPERTY(bool visible READ isVisible WRITE setVisible NOTIFY visibleChanged FINAL)
    // Milliseconds between asking and showing.
    Q_PROPERTY(int delay READ delay WRITE setDelay NOTIFY delayChanged FINAL)

public:
    explicit PlainToolTipAttached(QObject *parent);
    ~PlainToolTipAttached() override;

    QString text() const { return m_text; }
    void setText(const QString &text);
    bool isVisible() const { return m_visible; }
    void setVisible(bool visible);
    int delay() const { return m_delay; }
    void setDelay(int delay);

    // The window's tooltip while it is this item's (shown or waiting out its delay), else null.
    QObject *popup() const;

signals:
    void textChanged();
    void visibleChanged();
    void delayChanged();

private:
    void show();
    void hide();

    QQuickItem *m_item = nullptr;
    QPointer<QObject> m_toolTips; // the item's engine's tooltips, once the item asked for one
    QString m_text;
    bool m_visible = false;
    int m_delay = 0;
    QMetaObject::Connection m_windowWait;
};

} // namespace Platform
