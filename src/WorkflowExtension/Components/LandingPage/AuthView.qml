import QtQuick
import QtQuick.Controls
import QtQuick.Window
import QtWebEngine
import QtWebChannel
import Quorvella.Extension

// The sign-in sheet: a modal dialog centred over the editor's window with the embedded login page.
// Its page reaches C++ through the one message handler "sessionObtained"; nothing else is on the
// page's web channel. Cancel (or Escape) closes it, so a page that does not load never traps the
// user, and one that has not loaded in time is given up with a message.
Window {
    id: sheet
    objectName: "authSheet"
    required property LandingPageViewModel viewModel

    title: "Sign in to Quorvella"
    width: sheet.viewModel.sheetWidth
    height: sheet.viewModel.sheetHeight + footer.height
    minimumWidth: width
    maximumWidth: width
    minimumHeight: height
    maximumHeight: height
    modality: Qt.ApplicationModal
    flags: Qt.Dialog
    transientParent: sheet.viewModel.hostWindow
    // The Loader that makes the sheet makes it transient for its own item's window, which in the
    // editor's panel is an off-screen one: the editor's window is put back.
    onTransientParentChanged: {
        if (sheet.viewModel.hostWindow && sheet.transientParent !== sheet.viewModel.hostWindow)
            sheet.transientParent = sheet.viewModel.hostWindow
    }
    // Centred on the editor's window before it is shown, so no window manager puts it in a corner.
    x: sheet.viewModel.hostWindow
       ? sheet.viewModel.hostWindow.x + Math.round((sheet.viewModel.hostWindow.width - sheet.width) / 2)
       : Math.round((Screen.width - sheet.width) / 2)
    y: sheet.viewModel.hostWindow
       ? sheet.viewModel.hostWindow.y + Math.round((sheet.viewModel.hostWindow.height - sheet.height) / 2)
       : Math.round((Screen.height - sheet.height) / 2)
    color: Theme.backgroundLightest
    visible: true

    function cancel() { sheet.viewModel.loginSheetIsPresented = false }
    onClosing: (close) => { close.accepted = false; cancel() }

    WebChannel { id: channel }

    WebEngineView {
        id: webView
        objectName: "authWebView"
        anchors { left: parent.left; right: parent.right; top: parent.top }
        height: sheet.viewModel.sheetHeight
        webChannel: channel
        onLoadingChanged: (info) => {
            if (info.status === WebEngineView.LoadStartedStatus) {
                sheet.viewModel.signInPageLoadStarted()
                return
            }
            sheet.viewModel.signInPageLoadEnded()
            if (info.status === WebEngineView.LoadSucceededStatus)
                sheet.pageLoaded = true
        }
        onJavaScriptConsoleMessage: (level, message, line, source) => {}
    }
    property bool pageLoaded: false

    Connections {
        target: sheet.viewModel
        function onSignInPageTimedOutChanged() {
            if (sheet.viewModel.signInPageTimedOut)
                webView.stop()
        }
    }

    Rectangle {
        id: footer
        anchors { left: parent.left; right: parent.right; bottom: parent.bottom }
        height: 40
        color: Theme.backgroundDark
        Text {
            objectName: "authLoadFailedMessage"
            anchors { left: parent.left; leftMargin: 12; right: cancelButton.left; rightMargin: 8
                      verticalCenter: parent.verticalCenter }
            visible: sheet.viewModel.signInPageTimedOut
            text: "The sign-in page could not be loaded."
            textFormat: Text.PlainText
            elide: Text.ElideRight
            color: Theme.primaryText
            font: Theme.font.body
        }
        Button {
            id: cancelButton
            objectName: "authCancelButton"
            anchors { right: parent.right; rightMargin: 8; verticalCenter: parent.verticalCenter }
            text: "Cancel"
            onClicked: sheet.cancel()
            Keys.onReturnPressed: cancelButton.clicked()
            Keys.onEnterPressed: cancelButton.clicked()
            FocusRing {}
        }
    }

    Shortcut {
        sequence: "Esc"
        context: Qt.WindowShortcut
        onActivated: sheet.cancel()
    }

    Component.onCompleted: {
        sheet.viewModel.publishMessageHandler(channel, webView)
        // Scripts before the address, once for this view: the handler is never registered twice.
        webView.userScripts.collection = [
            { name: "qwebchannel", sourceCode: sheet.viewModel.webChannelScript,
              injectionPoint: WebEngineScript.DocumentCreation, worldId: WebEngineScript.MainWorld },
            { name: "messageHandlers", sourceCode: sheet.viewModel.messageHandlerScript,
              injectionPoint: WebEngineScript.DocumentCreation, worldId: WebEngineScript.MainWorld }
        ]
        if (sheet.viewModel.loginUrl.toString() !== "")
            webView.url = sheet.viewModel.loginUrl
    }
}
