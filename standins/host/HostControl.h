#pragma once

#include <QDBusContext>
#include <QObject>
#include <QString>
#include <QStringList>

class HostWindow;

// The stand-in editor's controls on the session bus, for tests and the run command: drive the
// extension's panel (open, show, hide, close, also through the editor's menus as a user does),
// click and type into it, look at it (items by object name or "outer/inner" path, pictures), and
// quit. A click, hover, scroll or key action
// waits until the item is laid out and at rest; one that cannot be done answers with a bus error
// that tells why (e.g. the item lies outside the list's visible area).
class HostControl : public QObject, protected QDBusContext
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "com.quorvella.standin.HostControl")

public:
    static QString objectPath() { return QStringLiteral("/com/quorvella/standin/host/control"); }
    static QString interfaceName() { return QStringLiteral("com.quorvella.standin.HostControl"); }

    explicit HostControl(HostWindow &window, QObject *parent = nullptr);

public slots:
    bool OpenPanel();
    void ShowPanel();
    void HidePanel();
    void ClosePanel();
    bool HasItem(const QString &objectName);
    bool ClickItem(const QString &objectName);
    bool ScrollIntoView(const QString &objectName);
    bool HoverItem(const QString &objectName);
    QString ItemProperty(const QString &objectName, const QString &property);
    bool InvokeMethod(const QString &objectName, const QString &method);
    // Focuses the item and types the text into it, key by key (Latin-1 characters).
    bool TypeText(const QString &objectName, const QString &text);
    // Presses one key (a Qt::Key value): on the named item, which takes the focus first, or with an
    // empty name wherever the panel's focus is now.
    bool KeyClick(const QString &objectName, int key);
    // Types the text as the keyboard does (Latin-1 characters): into the editor's window that has
    // the keys, where its own focus sends them, which may be nowhere in the panel.
    bool PressKeys(const QString &text);
    // Chooses an entry of the editor's menu bar with the pointer, as its user does: the menu's
    // title ("Window"), then the entry ("Hide Extension") in the menu it opens.
    bool ChooseMenuItem(const QString &menu, const QString &entry);
    bool Screenshot(const QString &path);
    bool ScreenshotWindow(const QString &objectName, const QString &path);
    // Where the named window (a sheet) lies, as JSON text: its "geometry" and the editor window's
    // "editor" ([x, y, width, height]), whether it is a "dialog", and whether it is
    // "transientForEditor". Empty when there is no such window.
    QString WindowPlacement(const QString &objectName);
    // Every Qt Quick widget alive in the editor, shown or not, as "<address> shown" or "<address>
    // hidden": what the panels made and what outlives them.
    QStringList QuickWidgets();
    bool IsUrlSchemeRegistered(const QString &scheme);
    QString HostInfoString();
    // Closes the editor's window once the call is answered, as its user quitting does.
    void Quit();

private:
    // The probe's answer; on the bus, a failure goes with its reason.
    bool answer(bool done);
    // False; on the bus, with the reason.
    bool refuse(const QString &why);

    HostWindow &m_window;
};
