#pragma once

#include <QJsonObject>
#include <QPointer>
#include <QWidget>

#include <memory>

class PanelLifecycle;
class QQuickWidget;
class RootViewModel;
struct ExtensionServices;

// The extension's principal controller, which the editor makes from the name in the plug-in's
// metadata: it builds the process's services (one client, one session store), hosts the root view
// in a Qt Quick widget that always fills the panel, records "extensionOpen" as the panel is shown
// and hidden, and tells the other programs "extensionWillClose" when the editor releases it. A
// panel hidden with the keys gets them back where they were when it is shown again, unless the
// user gave them to another part of the editor meanwhile.
class MainViewController : public QWidget
{
    Q_OBJECT
    // "<host name> <host version>" of the host proxy; empty outside a host.
    Q_PROPERTY(QString hostInfoString READ hostInfoString CONSTANT)

public:
    // `shortVersion`: the plug-in's version text ("1.0.0" when its metadata names none).
    explicit MainViewController(const QString &shortVersion, QWidget *parent = nullptr);
    // The release: "extensionOpen" "false", then "extensionWillClose".
    ~MainViewController() override;

    QString hostInfoString() const;

    // The bundle's information: the plug-in's metadata as built, without "MetaData" around it.
    static QJsonObject bundleInfo();
    // Its "CFBundleShortVersionString", or "1.0.0" when missing or not text.
    static QString shortVersion(const QJsonObject &bundleInfo);
    RootViewModel *rootViewModel() const { return m_root; }

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    struct Services;
    std::unique_ptr<Services> m_services;
    std::unique_ptr<PanelLifecycle> m_lifecycle;
    RootViewModel *m_root = nullptr;
    QQuickWidget *m_quick = nullptr;
    // Hidden with the keys, and where the editor put them as the panel went (null: nowhere else).
    bool m_hiddenWithKeys = false;
    QPointer<QWidget> m_keysWhileHidden;
};
