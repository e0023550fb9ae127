#include "HostWindow.h"

#include "HostProxy.h"
#include "PanelArea.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenuBar>
#include <QSlider>
#include <QVBoxLayout>

namespace {

// Formats a time as hours:minutes:seconds.hundredths: 75.5 s gives 75 whole seconds, then 0 hours,
// 1 minute, 15 seconds and 50 hundredths, so "00:01:15.50".
QString timecode(const ProExtension::CMTime &time)
{
    const double seconds = time.seconds();
    // int() truncates, so the fraction left over is always below one second for non-negative
    // times.
    const int whole = int(seconds);
    return QStringLiteral("%1:%2:%3.%4")
        .arg(whole / 3600, 2, 10, QChar(u'0'))
        .arg(whole / 60 % 60, 2, 10, QChar(u'0'))
        .arg(whole % 60, 2, 10, QChar(u'0'))
        .arg(int((seconds - whole) * 100), 2, 10, QChar(u'0'));
}

} // namespace

HostWindow::HostWindow(const Options &options, QWidget *parent)
    : QMainWindow(parent), m_panelArea(new PanelArea(options.extensionsFolder))
{
    setWindowTitle(QStringLiteral("Stand-in Editor"));
    auto *central = new QWidget;
    central->setObjectName(QStringLiteral("editor"));
    central->setStyleSheet(QStringLiteral("#editor { background: #202124; } QLabel { color: #c8c8cc; }"));
    auto *row = new QHBoxLayout(central);
    row->setContentsMargins(6, 6, 6, 6);

    auto *editing = new QVBoxLayout;
    auto *viewer = new QLabel(QStringLiteral("Viewer"));
    viewer->setAlignment(Qt::AlignCenter);
    viewer->setMinimumSize(320, 200);
    viewer->setStyleSheet(QStringLiteral("background: #0d0d0f; border: 1px solid #333;"));
    editing->addWidget(viewer, 1);
    editing->addWidget(makeTimelineView(options.timeline));
    row->addLayout(editing);

    // A fixed size, so the panel gets exactly the size the options give, whatever the window's
    // width.
    m_panelArea->setFixedSize(options.panelSize);
    row->addWidget(m_panelArea);
    setCentralWidget(central);

    QMenu *windowMenu = menuBar()->addMenu(QStringLiteral("&Window"));
    windowMenu->addAction(QStringLiteral("Open Extension"), m_panelArea, &PanelArea::openPanel);
    windowMenu->addAction(QStringLiteral("Show Extension"), m_panelArea, &PanelArea::showPanel);
    windowMenu->addAction(QStringLiteral("Hide Extension"), m_panelArea, &PanelArea::hidePanel);
    windowMenu->addAction(QStringLiteral("Close Extension"), m_panelArea, &PanelArea::closePanel);
}

QWidget *HostWindow::makeTimelineView(StandinTimeline *timeline)
{
    auto *view = new QWidget;
    auto *layout = new QVBoxLayout(view);
    auto *label = new QLabel;
    // Object names let the slider and label be found by name like the panel's items.
    label->setObjectName(QStringLiteral("playheadLabel"));
    layout->addWidget(label);
    auto *playhead = new QSlider(Qt::Horizontal);
    playhead->setObjectName(QStringLiteral("playhead"));
    // The slider only shows the playhead; disabled, it cannot be dragged to move the timeline.
    playhead->setEnabled(false);
    layout->addWidget(playhead);
    // Without a timeline or a sequence the view stays a label with an empty, unranged slider and
    // is never updated.
    if (!timeline) {
        label->setText(QStringLiteral("No timeline"));
        return view;
    }
    if (!timeline->activeSequence()) {
        label->setText(QStringLiteral("Timeline: no sequence"));
        return view;
    }
    // The range counts 1/600 s steps, so 120 s gives 0 to 72000.
    playhead->setRange(0, int(StandinTimeline::durationSeconds * 600));
    const QString sequence = timeline->activeSequence()->name;
    const auto show = [label, playhead, sequence](ProExtension::CMTime time) {
        label->setText(QStringLiteral("%1 - playhead %2 (%3/%4)")
                           .arg(sequence, timecode(time))
                           .arg(time.value)
                           .arg(time.timescale));
        // Uses the same 1/600 s scale as the range, e.g. a playhead at 30 s sets 18000.
        playhead->setValue(int(time.seconds() * 600));
    };
    show(timeline->playheadTime());
    // The label is the connection's context, so updates stop once the label is destroyed.
    connect(timeline, &StandinTimeline::playheadMoved, label, show);
    return view;
}

void HostWindow::closeEvent(QCloseEvent *event)
{
    // Closes the extension's panel before the window goes, so the panel area does not outlive its
    // editor window with a panel still open.
    m_panelArea->closePanel();
    QMainWindow::closeEvent(event);
}
