import QtQuick
import QtQuick.Controls
import QtQuick.Window
import QtWebEngine
import QtWebChannel
import Quorvella.Extension

// The sign-in sheet: a modal window over the editor's window with the embedded login page. Its
// page reaches C++ through the one message handler "sessionObtained". Cancel (or Escape) closes
// it, so a page that does not load never traps the user.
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
    transientParent: sheet.viewModel.hostWindow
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
        onUrlChanged: sheet.viewModel.authBridge.setPageUrl(url)
        onLoadingChanged: (info) => {
            sheet.viewModel.authBridge.setPageUrl(info.url)
            if (info.status === WebEngineView.LoadSucceededStatus)
                sheet.pageLoaded = true
        }
        onJavaScriptConsoleMessage: (level, message, line, source) => {}
    }
    property bool pageLoaded: false

    Rectangle {
        id: footer
        anchors { left: parent.left; right: parent.right; bottom: parent.bottom }
        height: 40
        color: Theme.backgroundDark
        Button {
            objectName: "authCancelButton"
            anchors { right: parent.right; rightMargin: 8; verticalCenter: parent.verticalCenter }
            text: "Cancel"
            onClicked: sheet.cancel()
        }
    }

    Shortcut {
        sequence: "Esc"
        context: Qt.WindowShortcut
        onActivated: sheet.cancel()
    }

    Component.onCompleted: {
        channel.registerObjects({ "authBridge": sheet.viewModel.authBridge })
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
