#pragma once

// The export program's scripting model served on the session bus under the program's name, as the
// program serves it.

#include "ExportApplication/DocumentController/DocumentController.h"
#include "ExportApplication/Scripting/ScriptingModel.h"
#include "ExportApplication/Scripting/ScriptingService.h"

#include "Platform/Deployment.h"

#include <QDBusConnection>
#include <QThread>

#include <memory>

// The model, served from a thread and a bus connection of its own, so that this thread can make
// blocking calls on any connection.
class ServedScriptingModel
{
public:
    explicit ServedScriptingModel(const QString &folder)
    {
        m_thread.start();
        m_anchor.moveToThread(&m_thread);
        QMetaObject::invokeMethod(&m_anchor, [this, folder] {
            m_controller = std::make_unique<Scripting::DocumentController>();
            m_model = std::make_unique<Scripting::ScriptingModel>(*m_controller, folder);
            m_service = std::make_unique<Scripting::ScriptingService>(*m_model);
            QDBusConnection bus = connection();
            QString error;
            m_registered = m_service->registerOn(bus, error) && bus.registerService(Platform::Deployment::exportIdentifier());
        }, Qt::BlockingQueuedConnection);
    }

    ~ServedScriptingModel()
    {
        QMetaObject::invokeMethod(&m_anchor, [this] {
            connection().unregisterService(Platform::Deployment::exportIdentifier());
            connection().unregisterObject(Scripting::Bus::objectPath());
            m_service.reset();
            m_model.reset();
            m_controller.reset();
        }, Qt::BlockingQueuedConnection);
        m_thread.quit();
        m_thread.wait();
    }

    bool registered() const { return m_registered; }

private:
    static QDBusConnection connection()
    {
        return QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("export-program"));
    }

    QThread m_thread;
    QObject m_anchor;
    std::unique_ptr<Scripting::DocumentController> m_controller;
    std::unique_ptr<Scripting::ScriptingModel> m_model;
    std::unique_ptr<Scripting::ScriptingService> m_service;
    bool m_registered = false;
};
