/*
 * Hosts one extension panel in a zero-margin vertical layout. openPanel makes the panel once and
 * afterwards only shows it again. showPanel and hidePanel toggle its visibility. closePanel
 * deletes it, so the next open makes a fresh panel. panelChanged fires on each creation and each
 * deletion.
 */
#include "PanelArea.h"

#include "Platform/Log.h"
#include "Platform/ProExtension/ProExtension.h"

#include <QLabel>
#include <QVBoxLayout>

PanelArea::PanelArea(QString extensionsFolder, QWidget *parent)
    : QWidget(parent), m_extensionsFolder(std::move(extensionsFolder)), m_layout(new QVBoxLayout(this))
{
    m_layout->setContentsMargins({});
}

bool PanelArea::openPanel()
{
    // Opening again while a panel exists only shows it and emits no panelChanged.
    if (m_panel) {
        showPanel();
        return true;
    }
    // The function-local static loads the plug-in at most once per process, with the folder of
    // whichever PanelArea opens first; a failed load stays failed for every later call.
    static const ProExtension::LoadedExtension extension = [this] {
        QStringList errors;
        const auto loaded = ProExtension::loadExtension(m_extensionsFolder, &errors);
        for (const QString &error : errors)
            Platform::printLine(QStringLiteral("Error: cannot load the extension ") + error);
        return loaded;
    }();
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
    // QPointer becomes null once the widget is destroyed, so openPanel builds a new panel after
    // this.
    delete m_panel;
    emit panelChanged();
}
