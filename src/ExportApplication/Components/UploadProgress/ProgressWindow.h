#pragma once

#include <QObject>
#include <QString>

#include <memory>

namespace Platform {
class NotificationCenter;
} // namespace Platform
class QQmlEngine;
class QQuickItem;
class QQuickWindow;
class UploadProgressDialogModel;

// The window that shows the uploads: titled "Quorvella Export", 480 wide, a title bar without
// controls, above normal windows, centred; its content is the UploadProgressDialog of the first upload.
class ProgressWindow : public QObject
{
    Q_OBJECT

public:
    static constexpr int initialHeight = 110;

    ProgressWindow(const QString &id, const QString &fileName, Platform::NotificationCenter &notifications,
                   QObject *parent = nullptr);
    ~ProgressWindow() override;

    // Made key and ordered to the front; the dialog appears with it.
    void show();
    void close();

    QQuickWindow &window() const { return *m_window; }
    UploadProgressDialogModel &model() const { return *m_model; }

private:
    void fitContent();

    std::unique_ptr<UploadProgressDialogModel> m_model;
    std::unique_ptr<QQmlEngine> m_engine;
    std::unique_ptr<QQuickWindow> m_window;
    QQuickItem *m_dialog = nullptr; // owned by the window's content item
};
