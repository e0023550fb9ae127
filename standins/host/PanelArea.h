#pragma once

#include <QPointer>
#include <QWidget>

class QVBoxLayout;

// Where the editor hosts an extension: finds the extension plug-in in a folder by its metadata
// alone, loads it, makes its principal controller and drives its life: shown, hidden, released.
class PanelArea : public QWidget
{
    Q_OBJECT

public:
    explicit PanelArea(QString extensionsFolder, QWidget *parent = nullptr);

    // Makes the panel (loading the plug-in the first time) and shows it; false with a printed
    // reason when no extension can be made.
    bool openPanel();
    void showPanel();
    void hidePanel();
    // Releases the principal controller.
    void closePanel();

    QWidget *panel() const { return m_panel; }

signals:
    void panelChanged();

private:
    QString m_extensionsFolder;
    QVBoxLayout *m_layout;
    QPointer<QWidget> m_panel;
};
