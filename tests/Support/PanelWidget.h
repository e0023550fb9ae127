#pragma once

// The panel as the editor shows it: the root view in a Qt Quick widget inside an editor's window,
// on the fakes, signed in as u-alice. Pointer and key events go through the widget, as the editor
// hands them over.

#include "WorkflowExtension/Controllers/RootViewModel.h"

#include "Support/FakeServices.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWidget>
#include <QQuickWindow>
#include <QVBoxLayout>
#include <QtTest>

#include <memory>

namespace PanelWidget {

// A visible item of that name under `root`, breadth first (views make their rows without a
// QObject parent: they are found through the visual tree).
inline QQuickItem *findItem(QQuickItem *root, const QString &name)
{
    QList<QQuickItem *> queue{root};
    for (int at = 0; at < queue.size(); ++at) {
        QQuickItem *item = queue.at(at);
        if (item->objectName() == name && item->isVisible())
            return item;
        queue.append(item->childItems());
    }
    return nullptr;
}

inline bool isInside(const QQuickItem *item, const QQuickItem *ancestor)
{
    for (; item; item = item->parentItem())
        if (item == ancestor)
            return true;
    return false;
}

// The panel in a Qt Quick widget inside an editor's window, signed in as u-alice on the fixtures.
class Panel
{
public:
    explicit Panel(QSize size)
    {
        Halvane::Session session;
        session.userId = session.user.id = QStringLiteral("u-alice");
        session.token = QStringLiteral("token-u-alice");
        fakes.sessionStore.setSession(session);
        root = std::make_unique<RootViewModel>(fakes.services);

        quick = new QQuickWidget(&window);
        quick->setResizeMode(QQuickWidget::SizeRootObjectToView);
        quick->engine()->addImportPath(QStringLiteral("qrc:/qt/qml"));
        auto *layout = new QVBoxLayout(&window);
        layout->setContentsMargins({});
        layout->addWidget(quick);
        auto *component = new QQmlComponent(quick->engine(),
                                            QUrl(QStringLiteral("qrc:/qt/qml/Quorvella/Extension/MainView.qml")),
                                            QQmlComponent::PreferSynchronous, quick);
        if (!component->isReady()) {
            qWarning() << component->errors();
            return;
        }
        QObject *view = component->createWithInitialProperties({{"viewModel", QVariant::fromValue(root.get())}});
        quick->setContent(component->url(), component, view);
        window.resize(size);
        window.show();
        window.activateWindow();
        quick->setFocus(Qt::OtherFocusReason);
    }
    // The views go before the view-models they bind to.
    ~Panel()
    {
        delete quick;
        root.reset();
    }

    QQuickItem *item(const QString &name) const
    {
        // From the window's content: the menus lie over the root view.
        return findItem(quick->quickWindow()->contentItem(), name);
    }
    QQuickItem *item(const QString &scope, const QString &name) const
    {
        QQuickItem *around = item(scope);
        return around ? findItem(around, name) : nullptr;
    }
    QQuickItem *focused() const { return quick->quickWindow()->activeFocusItem(); }
    QPoint middleOf(QQuickItem *item) const
    {
        return item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
    }
    void click(const QPoint &at, Qt::MouseButton button = Qt::LeftButton) const
    {
        QTest::mouseClick(quick, button, {}, at);
    }
    void key(int key, Qt::KeyboardModifiers modifiers = {}) const
    {
        QTest::keyClick(quick, Qt::Key(key), modifiers);
    }
    // The focus ring of the item that has the keys' focus is shown.
    bool ringShown(QQuickItem *holder) const
    {
        for (QQuickItem *child : holder->childItems())
            if (child->objectName() == QLatin1String("focusRing"))
                return child->isVisible();
        return false;
    }
    QString selectedProof() const
    {
        QQuickItem *grid = item(QStringLiteral("proofGrid"));
        return grid ? grid->property("selectedProofId").toString() : QString();
    }

    FakeServices fakes;
    std::unique_ptr<RootViewModel> root;
    QWidget window;
    QQuickWidget *quick = nullptr;
};

} // namespace PanelWidget
