/*
 * Runs the walk as a queue of steps, polled by a 100 ms timer. Only the first step is looked at:
 * its ready check is polled, and once it has held true for settleMs the step is taken off the
 * queue and its action runs. An action is usually a screenshot plus the input that brings about
 * the next step's ready condition. The step clock restarts after each action, so every step gets
 * its own minute. A step that is not ready in time, or an action that returns false, stops the
 * timer and emits finished(false); an empty queue emits finished(true).
 */
#include "Walk.h"

#include "HostWindow.h"
#include "PanelProbe.h"

#include "Platform/Log.h"

#include <QAbstractItemModel>
#include <QQuickItem>
#include <QScopedValueRollback>

namespace {
// Measured from the end of the previous action, because m_stepClock restarts there, not from the
// start of the walk; compared in milliseconds and printed in seconds, so the message says 60 s.
constexpr int stepTimeLimitMs = 60'000;
constexpr int settleMs = 800; // lets the screen (and the web page) paint before a picture

// The row of the comment group in what the comments list holds, built into a card or not; -1 when
// the list does not hold it.
int commentRow(const QString &groupId)
{
    // Looks the row up through the list's model rather than through built cards, so a group far
    // outside the view is still found.
    QObject *list = PanelProbe::find(QStringLiteral("commentCards"));
    // Only one level of wrapping is undone; if the inner object is still not an item model, the
    // cast below gives null and the result is -1.
    QObject *cards = list ? list->property("model").value<QObject *>() : nullptr;
    // The list's delegate model wraps the groups.
    if (cards && !qobject_cast<QAbstractItemModel *>(cards))
        cards = cards->property("model").value<QObject *>();
    const auto *model = qobject_cast<QAbstractItemModel *>(cards);
    if (!model)
        return -1;
    // With no "groupId" role, key() gives -1, the loop condition fails at once, and -1 comes back
    // without a scan.
    const int role = model->roleNames().key(QByteArrayLiteral("groupId"), -1);
    // Linear scan over the rows; the first row whose groupId matches wins.
    for (int row = 0; role >= 0 && row < model->rowCount(); ++row)
        if (model->index(row, 0).data(role).toString() == groupId)
            return row;
    return -1;
}

// Brings the comment's card into the list's view, as scrolling there does.
bool showComment(const QString &groupId)
{
    // The row is found first, so a group the model lacks fails before anything scrolls.
    const int row = commentRow(groupId);
    QObject *list = PanelProbe::find(QStringLiteral("commentCards"));
    // The order matters: positionViewAtIndex makes the list build the delegate at that row, and
    // only then can scrollIntoView find "commentCard_<id>" by name. The && chain stops at the
    // first part that fails.
    return row >= 0 && list
           && QMetaObject::invokeMethod(list, "positionViewAtIndex", Q_ARG(int, row), Q_ARG(int, 4 /* Contain */))
           && PanelProbe::scrollIntoView(QStringLiteral("commentCard_") + groupId);
}
} // namespace

// Builds the steps in walk order. Each action ends with the input the following step waits for;
// for example, clicking loginButton after the landing screenshot leads to the next step waiting
// for the sheet's pageLoaded.
Walk::Walk(HostWindow &window, QString screenshotFolder, QObject *parent)
    : QObject(parent), m_window(window), m_folder(screenshotFolder)
{
    using PanelProbe::find;
    m_steps = {
        {QStringLiteral("landing page"), [] { return find(QStringLiteral("landingPage")) != nullptr; },
         [this] { return screenshot(QStringLiteral("landing.png")) && PanelProbe::click(QStringLiteral("loginButton")); }},
        {QStringLiteral("sign-in sheet"),
         [] { return PanelProbe::property(QStringLiteral("authSheet"), QStringLiteral("pageLoaded")) == u"true"; },
         [this] {
             // The sign-in sheet is grabbed as its own window by object name, not as part of the
             // host window.
             return screenshotWindow(QStringLiteral("authSheet"), QStringLiteral("sheet.png"))
                    && PanelProbe::click(QStringLiteral("authWebView"));
         }},
        {QStringLiteral("split view"), [] { return find(QStringLiteral("contentView")) != nullptr; },
         [this] { return screenshot(QStringLiteral("splitview.png")); }},
        {QStringLiteral("dashboard with the service's proofs"),
         [] {
             // Properties come back as text; an empty text (nothing read) and "0" both count as
             // not ready.
             const QString count = PanelProbe::property(QStringLiteral("proofList"), QStringLiteral("count"));
             return !count.isEmpty() && count != u"0"
                    && PanelProbe::property(QStringLiteral("dashboardHeader"), QStringLiteral("enabled")) == u"true";
         },
         [this] {
             return screenshot(QStringLiteral("dashboard.png"))
                    && PanelProbe::invoke(QStringLiteral("profileMenuButton"), QStringLiteral("openMenu"));
         }},
        {QStringLiteral("profile menu"),
         [] { return PanelProbe::property(QStringLiteral("profileMenuButton"), QStringLiteral("menuOpen")) == u"true"; },
         [this] {
             // Each menu is closed before the next one opens, so every picture shows one menu
             // only.
             return screenshot(QStringLiteral("profile-menu.png"))
                    && PanelProbe::invoke(QStringLiteral("profileMenuButton"), QStringLiteral("closeMenu"))
                    && PanelProbe::invoke(QStringLiteral("filtersMenuButton"), QStringLiteral("openMenu"));
         }},
        {QStringLiteral("filters menu"),
         [] { return PanelProbe::property(QStringLiteral("filtersMenuButton"), QStringLiteral("menuOpen")) == u"true"; },
         [this] {
             return screenshot(QStringLiteral("filters-menu.png"))
                    && PanelProbe::invoke(QStringLiteral("filtersMenuButton"), QStringLiteral("closeMenu"))
                    && PanelProbe::click(QStringLiteral("proof p-1001"));
         }},
        // The proof's comments from the service: details card, both messages (the signed-in user
        // owns and edits it), its to-dos; then a search, then every state.
        {QStringLiteral("comments of the proof"),
         [] {
             // Ready only once the first card and both message views exist.
             return find(QStringLiteral("commentCard_c-101")) && find(QStringLiteral("ownerMessage"))
                    && find(QStringLiteral("editorMessage"));
         },
         [this] {
             return screenshot(QStringLiteral("comments.png"))
                    && PanelProbe::keyClicks(QStringLiteral("commentSearch"), QStringLiteral("cuts"));
         }},
        {QStringLiteral("comments found by the search"),
         [] {
             // The search for "cuts" counts as applied when c-106 is shown and c-101 has been
             // filtered out.
             return find(QStringLiteral("commentCard_c-106")) && !find(QStringLiteral("commentCard_c-101"));
         },
         [this] {
             if (!screenshot(QStringLiteral("comments-search.png")))
                 return false;
             // Four backspaces remove the four characters of "cuts"; unlike the picker keys below,
             // their results are not checked.
             for (int i = 0; i < 4; ++i)
                 PanelProbe::keyClick(QStringLiteral("commentSearch"), Qt::Key_Backspace);
             // To-do -> Unmarked -> All.
             return PanelProbe::keyClick(QStringLiteral("statePicker"), Qt::Key_Up)
                    && PanelProbe::keyClick(QStringLiteral("statePicker"), Qt::Key_Up);
         }},
        // What the list holds, wherever it has scrolled: the cards far from the view are not built.
        {QStringLiteral("comments of every state"),
         [] {
             // Uses commentRow rather than find, because the cards for c-104 and c-105 may not be
             // built yet.
             return PanelProbe::property(QStringLiteral("statePicker"), QStringLiteral("currentText")) == u"All"
                    && commentRow(QStringLiteral("c-104")) >= 0 && commentRow(QStringLiteral("c-105")) >= 0;
         },
         [] { return showComment(QStringLiteral("c-104")) && showComment(QStringLiteral("c-105")); }},
        {QStringLiteral("comments of every state in view"),
         [] { return find(QStringLiteral("commentCard_c-104")) && PanelProbe::inView(QStringLiteral("commentCard_c-105")); },
         [this] {
             return screenshot(QStringLiteral("comments-all.png"))
                    && PanelProbe::invoke(QStringLiteral("filterButton"), QStringLiteral("openMenu"));
         }},
        {QStringLiteral("comments filter menu"),
         [] { return PanelProbe::property(QStringLiteral("filterButton"), QStringLiteral("menuOpen")) == u"true"; },
         [this] {
             return screenshot(QStringLiteral("comments-menu.png"))
                    && PanelProbe::invoke(QStringLiteral("filterButton"), QStringLiteral("closeMenu"));
         }},
    };
    // With 100 ms polls and an 800 ms settle time, a step acts about eight polls after it first
    // becomes ready.
    m_timer.setInterval(100);
    connect(&m_timer, &QTimer::timeout, this, &Walk::poll);
}

// Must follow addReplyRoad, since those steps are appended to m_steps. mkpath(".") creates the
// screenshot folder and its parents before the first picture.
void Walk::start()
{
    m_folder.mkpath(QStringLiteral("."));
    m_stepClock.start();
    m_timer.start();
}

void Walk::poll()
{
    // An action waits for the panel to settle on a nested event loop, where this timer goes on.
    if (m_steps.isEmpty() || m_acting)
        return;
    // A reference into the queue, used only for the checks; it is copied out below before its
    // action runs.
    Step &step = m_steps.first();
    if (!step.ready()) {
        // Losing readiness resets the settle window, so readiness must hold without a break.
        m_readySince = -1;
        // For example, an elapsed time of 60,001 ms is more than 60,000, so the walk fails here.
        if (m_stepClock.elapsed() > stepTimeLimitMs) {
            m_timer.stop();
            Platform::printLine(QStringLiteral("walk: no %1 after %2 s").arg(step.description).arg(stepTimeLimitMs / 1000));
            // The failure picture is taken before the signal, and its result is not checked.
            screenshot(QStringLiteral("failure.png"));
            emit finished(false);
        }
        return;
    }
    // For example, if readiness is first seen at 1,200 ms, the action runs at the first poll with
    // an elapsed time of at least 2,000 ms.
    if (m_readySince < 0)
        m_readySince = m_stepClock.elapsed();
    if (m_stepClock.elapsed() - m_readySince < settleMs)
        return;
    // The step is removed before it acts, so after the action the queue front is already the next
    // step, and the emptiness check below sees the removal.
    const Step done = m_steps.takeFirst();
    Platform::printLine(QStringLiteral("walk: ") + done.description);
    bool acted = false;
    {
        // The flag is restored when the scope ends, so polls from the action's nested event loop
        // return early instead of starting the next step.
        const QScopedValueRollback acting(m_acting, true);
        acted = done.act();
    }
    if (!acted) {
        m_timer.stop();
        // The probe's last error, if any, is added to the message.
        const QString reason = PanelProbe::lastError();
        Platform::printLine(QStringLiteral("walk: could not go on from the ") + done.description
                            + (reason.isEmpty() ? QString() : QStringLiteral(": ") + reason));
        emit finished(false);
        return;
    }
    // The next step's minute starts now, after this action.
    m_stepClock.restart();
    m_readySince = -1;
    if (m_steps.isEmpty()) {
        m_timer.stop();
        Platform::printLine(QStringLiteral("walk: screenshots in ") + m_folder.absolutePath());
        emit finished(true);
    }
}

bool Walk::screenshot(const QString &name)
{
    // Grabs the whole host window into the folder under `name`.
    return PanelProbe::grabWidget(&m_window, m_folder.filePath(name));
}

bool Walk::screenshotWindow(const QString &objectName, const QString &name)
{
    // Grabs the top-level window whose object name is `objectName`, such as the sign-in sheet.
    return PanelProbe::grabWindow(objectName, m_folder.filePath(name));
}
