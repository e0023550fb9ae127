#include "Platform/Quick/PlainToolTip.h"

#include <QDebug>
#include <QList>
#include <QQmlComponent>
#include <QQuickItem>
#include <QQuickWindow>

namespace Platform {

namespace {

// The tooltips of one engine's windows, one each, made on first use; owned by the engine, as the
// attached ToolTip's is, so a window that goes first leaves nothing half-destroyed behind.
class WindowToolTips final : public QObject
{
    Q_OBJECT

public:
    static WindowToolTips *of(QQmlEngine &engine)
    {
        auto *tips = engine.findChild<WindowToolTips *>(QString(), Qt::FindDirectChildrenOnly);
        return tips ? tips : new WindowToolTips(engine);
    }

    // The window's tooltip, made when it has none; null only when it cannot be made.
    QObject *popup(QQuickWindow *window)
    {
        for (qsizetype at = m_entries.size() - 1; at >= 0; --at) {
            const Entry &entry = m_entries.at(at);
            if (!entry.window || !entry.popup) {
                // Its window has gone.
                if (entry.popup)
                    entry.popup->deleteLater();
                m_entries.removeAt(at);
            } else if (entry.window == window) {
                return entry.popup;
            }
        }
        if (!m_component) {
            m_component = new QQmlComponent(
                &m_engine, QUrl(QStringLiteral("qrc:/qt/qml/Quorvella/Platform/PlainToolTipPopup.qml")), this);
        }
        QObject *popup = m_component->isReady() ? m_component->create() : nullptr;
        if (!popup) {
            qWarning().noquote() << "PlainToolTip:" << m_component->errorString();
            return nullptr;
        }
        popup->setParent(this);
        m_entries.append({window, popup, nullptr});
        return popup;
    }

    // The attached object whose item the tooltip shows for (or waits to).
    QObject *owner(const QObject *popup) const
    {
        for (const Entry &entry : m_entries)
            if (entry.popup == popup)
                return entry.owner;
        return nullptr;
    }
    void setOwner(const QObject *popup, QObject *owner)
    {
        for (Entry &entry : m_entries)
            if (entry.popup == popup)
                entry.owner = owner;
    }
    // The tooltip that `owner` holds, in whichever window.
    QObject *heldBy(const QObject *owner) const
    {
        for (const Entry &entry : m_entries)
            if (entry.popup && entry.owner == owner)
                return entry.popup;
        return nullptr;
    }

private:
    explicit WindowToolTips(QQmlEngine &engine)
        : QObject(&engine)
        , m_engine(engine)
    {
    }

    struct Entry
    {
        QPointer<QQuickWindow> window;
        QPointer<QObject> popup;
        QPointer<QObject> owner;
    };

    QQmlEngine &m_engine;
    QQmlComponent *m_component = nullptr;
    QList<Entry> m_entries;
};

} // namespace

PlainToolTipAttached *PlainToolTip::qmlAttachedProperties(QObject *object)
{
    return new PlainToolTipAttached(object);
}

PlainToolTipAttached::PlainToolTipAttached(QObject *parent)
    : QObject(parent)
    , m_item(qobject_cast<QQuickItem *>(parent))
{
}

PlainToolTipAttached::~PlainToolTipAttached()
{
    // The item is going: its tooltip closes.
    if (QObject *held = popup())
        held->setProperty("visible", false);
}

void PlainToolTipAttached::setText(const QString &text)
{
    if (m_text == text)
        return;
    m_text = text;
    if (QObject *held = popup())
        held->setProperty("text", m_text);
    emit textChanged();
}

void PlainToolTipAttached::setVisible(bool visible)
{
    if (m_visible == visible)
        return;
    m_visible = visible;
    if (visible)
        show();
    else
        hide();
    emit visibleChanged();
}

void PlainToolTipAttached::setDelay(int delay)
{
    if (m_delay == delay)
        return;
    m_delay = delay;
    emit delayChanged();
}

QObject *PlainToolTipAttached::popup() const
{
    const auto *tips = static_cast<const WindowToolTips *>(m_toolTips.data());
    return tips ? tips->heldBy(this) : nullptr;
}

void PlainToolTipAttached::show()
{
    QObject::disconnect(m_windowWait);
    if (!m_item)
        return;
    QQuickWindow *window = m_item->window();
    QQmlEngine *engine = qmlEngine(m_item);
    if (!window || !engine) {
        // Asked before the item is in a window: shown once it is.
        m_windowWait = connect(m_item, &QQuickItem::windowChanged, this, [this](QQuickWindow *to) {
            if (to && m_visible)
                show();
        });
        return;
    }
    WindowToolTips *tips = WindowToolTips::of(*engine);
    m_toolTips = tips;
    QObject *popup = tips->popup(window);
    if (!popup)
        return;
    if (tips->owner(popup) != this) {
        // Taken from whichever item had it: closed first, so that this item's delay runs anew.
        popup->setProperty("visible", false);
        tips->setOwner(popup, this);
    }
    popup->setProperty("parent", QVariant::fromValue(m_item));
    popup->setProperty("text", m_text);
    popup->setProperty("delay", m_delay);
    popup->setProperty("visible", true);
    // Taken out of its window while shown or waiting out its delay (a list dropping the row under a
    // pointer that stays put): the tooltip goes with it rather than open later with no window, and
    // comes back with the item into a window.
    m_windowWait = connect(m_item, &QQuickItem::windowChanged, this, [this] {
        if (QObject *held = this->popup()) {
            held->setProperty("visible", false);
            static_cast<WindowToolTips *>(m_toolTips.data())->setOwner(held, nullptr);
        }
        if (m_visible)
            show();
    });
}

void PlainToolTipAttached::hide()
{
    QObject::disconnect(m_windowWait);
    if (QObject *held = popup())
        held->setProperty("visible", false);
}

} // namespace Platform

#include "PlainToolTip.moc"
