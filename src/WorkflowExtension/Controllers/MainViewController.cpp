#include "WorkflowExtension/Controllers/MainViewController.h"

#include "WorkflowExtension/Components/LandingPage/LandingPageViewModel.h"
#include "WorkflowExtension/Controllers/ExtensionServices.h"
#include "WorkflowExtension/Controllers/PanelLifecycle.h"
#include "WorkflowExtension/Controllers/RootViewModel.h"
#include "WorkflowExtension/Extensions/LocalOnlyNetwork.h"
#include "Platform/NotificationCenter.h"

#include "Halvane/Models/SessionStore.h"
#include "Halvane/SDKClient.h"
#include "Halvane/SDKProofService.h"
#include "Platform/AlertPresenter.h"
#include "Platform/DistributedNotificationCenter.h"
#include "Platform/ErrorReporting.h"
#include "Platform/FilePanels.h"
#include "Platform/Log.h"
#include "Platform/ProExtension/ProExtension.h"
#include "Platform/Quick/LocalResourceGate.h"
#include "Platform/SettingsStore.h"
#include "Platform/Workspace.h"

#include <QFile>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QPointer>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickWidget>
#include <QQuickWindow>
#include <QStandardPaths>
#include <QVBoxLayout>
#include <QWindow>

#include <utility>

// The process's real services, in the order they depend on each other.
struct MainViewController::Services
{
    explicit Services(const QString &shortVersion)
        : proofService(client), sessionStore(proofService),
          services{proofService,
                   sessionStore,
                   Platform::standardSettings(),
                   Platform::appGroupSettings(),
                   workspace,
                   Platform::FilePanels::processPanels(),
                   Platform::AlertPresenter::processPresenter(),
                   Platform::DistributedNotificationCenter::defaultCenter(),
                   Platform::NotificationCenter::defaultCenter(),
                   network,
                   launcher,
                   shortVersion,
                   QStandardPaths::writableLocation(QStandardPaths::CacheLocation),
                   ProExtensionHostSingleton,
                   Platform::ErrorReporting::start}
    {
    }

    Halvane::SDKClient client;
    Halvane::SDKProofService proofService;
    Halvane::SessionStore sessionStore;
    Platform::SystemWorkspace workspace;
    QNetworkAccessManager network;
    SystemApplicationLauncher launcher;
    ExtensionServices services;
};

namespace {

// Outlives every engine that uses it.
LocalOnlyNetworkAccessManagerFactory &localOnlyNetwork()
{
    static LocalOnlyNetworkAccessManagerFactory factory;
    return factory;
}

// Qt 6.4's software scene graph (offscreen, or without OpenGL) never frees the textures of a Qt
// Quick widget's render context, not even when the widget goes: every opening of the panel kept
// each picture it had shown, about 1 MB with the dashboard's. So the widget, with its engine and
// render context, outlives the controller: at the release it drops the root view and waits hidden
// beside the panel, and the next controller made there takes it. Only there: in another window the
// widget would make a new render context.
QPointer<QQuickWidget> &waitingQuickWidget()
{
    static QPointer<QQuickWidget> widget;
    return widget;
}

QQuickWidget *takeQuickWidget(QWidget *controller, const QString &cachesFolder)
{
    QQuickWidget *quick = std::exchange(waitingQuickWidget(), nullptr);
    if (quick && controller->parentWidget() && quick->parentWidget() == controller->parentWidget()) {
        quick->setParent(controller);
        quick->show();
        return quick;
    }
    delete quick;
    quick = new QQuickWidget(controller);
    quick->setResizeMode(QQuickWidget::SizeRootObjectToView); // the root view fills the panel
    quick->engine()->addImportPath(QStringLiteral("qrc:/qt/qml"));
    quick->engine()->setNetworkAccessManagerFactory(&localOnlyNetwork());
    // Local files: the module's own and the thumbnails in the caches folder, nothing else.
    Platform::LocalResourceGate::install(*quick->engine(), {cachesFolder});
    return quick;
}

// The root view and its component go at once; the widget waits for the next controller.
void returnQuickWidget(QQuickWidget *quick, QWidget *controller)
{
    quick->setSource(QUrl());
    QWidget *beside = controller->parentWidget();
    if (!beside || waitingQuickWidget()) {
        delete quick;
        return;
    }
    quick->hide();
    quick->setParent(beside);
    waitingQuickWidget() = quick;
}

} // namespace

MainViewController::MainViewController(const QString &shortVersion, QWidget *parent)
    : QWidget(parent), m_services(std::make_unique<Services>(shortVersion)),
      m_lifecycle(std::make_unique<PanelLifecycle>([] { return &Platform::appGroupSettings(); },
                                                   Platform::DistributedNotificationCenter::defaultCenter()))
{
    m_root = new RootViewModel(m_services->services, this);
    m_root->setObjectName(QStringLiteral("rootViewModel"));

    m_quick = takeQuickWidget(this, m_services->services.cachesFolder);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins({});
    layout->addWidget(m_quick);

    // The widget has no initial properties in 6.4: the root is made here with its view-model.
    auto *component = new QQmlComponent(m_quick->engine(),
                                        QUrl(QStringLiteral("qrc:/qt/qml/Quorvella/Extension/MainView.qml")),
                                        QQmlComponent::PreferSynchronous, m_quick);
    QObject *rootView = nullptr;
    if (component->isReady())
        rootView = component->createWithInitialProperties({{QStringLiteral("viewModel"), QVariant::fromValue(m_root)}});
    else
        qWarning() << "MainView.qml:" << component->errors();
    m_quick->setContent(component->url(), component, rootView);
}

MainViewController::~MainViewController()
{
    // The views go before the view-models they bind to.
    returnQuickWidget(std::exchange(m_quick, nullptr), this);
    delete m_root;
    m_root = nullptr;
    m_lifecycle->release();
}

QJsonObject MainViewController::bundleInfo()
{
    QFile file(QStringLiteral(":/QuorvellaExtension/QuorvellaExtension.json"));
    return file.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(file.readAll()).object() : QJsonObject();
}

QString MainViewController::shortVersion(const QJsonObject &bundleInfo)
{
    const QJsonValue version = bundleInfo.value(QLatin1String("CFBundleShortVersionString"));
    return version.isString() ? version.toString() : QStringLiteral("1.0.0");
}

QString MainViewController::hostInfoString() const
{
    const ProExtension::FCPXHost *host = ProExtensionFCPXHost();
    return host ? QStringLiteral("%1 %2").arg(host->name(), host->versionString()) : QString();
}

void MainViewController::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The sign-in sheet belongs to the editor's window.
    if (QWindow *window = this->window()->windowHandle())
        m_root->landingPage()->setHostWindow(window);
    // The keys come back unless the user put them elsewhere meanwhile. The widget may still be the
    // editor's focus while its scene has lost the keys (the editor's menu took them as the panel
    // went): focused anew, the scene gives them back to the item that had them.
    const QWidget *focus = window()->focusWidget();
    if (std::exchange(m_hiddenWithKeys, false) && (!focus || focus == m_quick || focus == m_keysWhileHidden)) {
        if (focus == m_quick && !m_quick->quickWindow()->activeFocusItem())
            m_quick->clearFocus();
        m_quick->setFocus(Qt::OtherFocusReason);
    }
    m_keysWhileHidden = nullptr;
    m_lifecycle->viewWillAppear();
}

void MainViewController::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    const QWidget *focus = window()->focusWidget();
    m_hiddenWithKeys = focus && isAncestorOf(focus);
    m_keysWhileHidden = nullptr;
    // The editor moves the keys away once the panel is hidden, after this event.
    if (m_hiddenWithKeys)
        QMetaObject::invokeMethod(this, [this] {
            QWidget *focus = window()->focusWidget();
            if (m_hiddenWithKeys && !isVisible() && focus && !isAncestorOf(focus))
                m_keysWhileHidden = focus;
        }, Qt::QueuedConnection);
    m_lifecycle->viewWillDisappear();
}
