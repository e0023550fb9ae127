#include "PanelArea.h"

#include "Platform/Log.h"
#include "Platform/ProExtension/ProExtension.h"

#include <QCoreApplication>
#include <QDir>
#include <QJsonObject>
#include <QLabel>
#include <QPluginLoader>
#include <QVBoxLayout>

namespace {

struct Extension
{
    ProExtension::ProExtensionRequestHandling *handler = nullptr;
    QString principalClass;
};

// The plug-in's code is loaded only once its metadata says it is an extension. Never unloaded: it
// registers QML types.
Extension loadExtension(const QString &folder)
{
    const QDir dir(folder);
    for (const QString &file : dir.entryList(QDir::Files)) {
        auto *loader = new QPluginLoader(dir.absoluteFilePath(file), QCoreApplication::instance());
        const QJsonObject meta = loader->metaData();
        if (meta.value(QLatin1String("IID")).toString() != QLatin1String(ProExtensionRequestHandling_iid)) {
            delete loader;
            continue;
        }
        const QString principal = meta.value(QLatin1String("MetaData"))
                                      .toObject()
                                      .value(QLatin1String("NSExtension"))
                                      .toObject()
                                      .value(QLatin1String("ProExtensionPrincipalViewControllerClass"))
                                      .toString();
        auto *handler = qobject_cast<ProExtension::ProExtensionRequestHandling *>(loader->instance());
        if (!handler) {
            Platform::printLine(QStringLiteral("Error: cannot load the extension %1: %2").arg(file, loader->errorString()));
            continue;
        }
        return {handler, principal};
    }
    return {};
}

} // namespace

PanelArea::PanelArea(QString extensionsFolder, QWidget *parent)
    : QWidget(parent), m_extensionsFolder(std::move(extensionsFolder)), m_layout(new QVBoxLayout(this))
{
    m_layout->setContentsMargins({});
}

bool PanelArea::openPanel()
{
    if (m_panel) {
        showPanel();
        return true;
    }
    static Extension extension = loadExtension(m_extensionsFolder);
    if (!extension.handler) {
        Platform::printLine(QStringLiteral("Error: no extension in ") + m_extensionsFolder);
        return false;
    }
    m_panel = extension.handler->createPrincipalViewController(extension.principalClass, this);
    if (!m_panel) {
        Platform::printLine(QStringLiteral("Error: the extension has no principal controller ")
                            + extension.principalClass);
        return false;
    }
    m_panel->setObjectName(QStringLiteral("extensionPanel"));
    m_layout->addWidget(m_panel);
    m_panel->show();
    emit panelChanged();
    return true;
}

void PanelArea::showPanel()
{
    if (m_panel)
        m_panel->show();
}

void PanelArea::hidePanel()
{
    if (m_panel)
        m_panel->hide();
}

void PanelArea::closePanel()
{
    if (!m_panel)
        return;
    delete m_panel;
    emit panelChanged();
}
