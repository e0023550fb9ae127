#pragma once

#include <QMainWindow>

class PanelArea;
class StandinTimeline;
class QLabel;
class QSlider;

// The stand-in editor's main window: a viewer and a timeline on the left, the extension's panel
// area on the right, and a Window menu that shows, hides, opens and closes the extension.
class HostWindow : public QMainWindow
{
    Q_OBJECT

public:
    struct Options
    {
        QString extensionsFolder;
        QSize panelSize{1100, 720};
        StandinTimeline *timeline = nullptr; // none: the editor shows no timeline
    };

    explicit HostWindow(const Options &options, QWidget *parent = nullptr);

    PanelArea *panelArea() const { return m_panelArea; }

protected:
    // The editor closes: its extension is released first.
    void closeEvent(QCloseEvent *event) override;

private:
    QWidget *makeTimelineView(StandinTimeline *timeline);

    PanelArea *m_panelArea;
};
