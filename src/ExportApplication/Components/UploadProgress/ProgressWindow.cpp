/*
 * Hosts the upload progress dialog in a QML window of its own. The constructor builds the model,
 * the engine and the window, then loads UploadProgressDialog.qml with the model as its initial
 * "model" property and puts the dialog in the window's content item. After that, every rowsChanged
 * from the model calls fitContent, which resizes the fixed-size window to the dialog's frame. If
 * the QML cannot be loaded, the window stays empty and fitContent does nothing.
 */
#include "ExportApplication/Components/UploadProgress/ProgressWindow.h"

#include "ExportApplication/Components/UploadProgress/UploadProgressDialogModel.h"
#include "Platform/Log.h"
#include "Platform/Quick/LocalResourceGate.h"

#include <QGuiApplication>
#include <QPalette>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QScreen>

ProgressWindow::ProgressWindow(const QString &id, const QString &fileName, Platform::NotificationCenter &notifications,
                               QObject *parent)
    : QObject(parent),
      m_model(std::make_unique<UploadProgressDialogModel>(id, fileName, notifications)),
      m_engine(std::make_unique<QQmlEngine>()),
      m_window(std::make_unique<QQuickWindow>())
{
    m_window->setTitle(QStringLiteral("Quorvella Export"));
    // A title bar only, kept above the windows of other programs like a modal panel.
    m_window->setFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowStaysOnTopHint);
    // The minimum and maximum sizes are pinned to the current size, so the user cannot resize the
    // window until fitContent sets a new fixed size.
    m_window->resize(UploadProgressDialogModel::width, initialHeight);
    m_window->setMinimumSize(m_window->size());
    m_window->setMaximumSize(m_window->size());
    m_window->setColor(QGuiApplication::palette().color(QPalette::Window));

    m_engine->addImportPath(QStringLiteral("qrc:/qt/qml"));
    Platform::LocalResourceGate::install(*m_engine); // its own files only
    QQmlComponent component(m_engine.get(), QUrl(QStringLiteral("qrc:/qt/qml/Quorvella/Export/UploadProgressDialog.qml")));
    // A component that fails to load is only logged. m_dialog stays null and rowsChanged is never
    // connected, so the window shows nothing.
    if (!component.isReady()) {
        Platform::printLine(QStringLiteral("Error: ") + component.errorString().trimmed());
        return;
    }
    QObject *root = component.createWithInitialProperties({{QStringLiteral("model"), QVariant::fromValue(m_model.get())}});
    m_dialog = qobject_cast<QQuickItem *>(root);
    // A root that is not a QQuickItem cannot be placed in the window, so it is deleted here
    // instead of being left without an owner.
    if (!m_dialog) {
        delete root;
        return;
    }
    m_dialog->setParentItem(m_window->contentItem());
    connect(m_model.get(), &UploadProgressDialogModel::rowsChanged, this, &ProgressWindow::fitContent);
}

ProgressWindow::~ProgressWindow()
{
    // The dialog binds to the model: it goes first.
    delete m_dialog;
    m_window.reset();
}

void ProgressWindow::show()
{
    // Centres the window on the primary screen's available area. For example, a centre of (960,
    // 540) and a 480×110 window give a position of (720, 485). With no screen, the window keeps
    // its default position.
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        m_window->setPosition(screen->availableGeometry().center() - QPoint(m_window->width() / 2, m_window->height() / 2));
    m_window->show();
    m_window->requestActivate();
    // Fits once at show time, because rows may have been added before the window appeared.
    fitContent();
}

void ProgressWindow::close()
{
    m_window->close();
}

void ProgressWindow::fitContent()
{
    if (!m_dialog)
        return;
    // The window never cuts the dialog off: it grows with the rows and centres them.
    const QSize size(UploadProgressDialogModel::width, std::max(initialHeight, m_model->frameHeight()));
    // Not resizable by the user.
    m_window->setMinimumSize(size);
    m_window->setMaximumSize(size);
    m_window->resize(size);
    const int height = size.height();
    m_dialog->setSize(QSizeF(UploadProgressDialogModel::width, m_model->frameHeight()));
    m_dialog->setPosition(QPointF(0, (height - m_model->frameHeight()) / 2.0));
}
