import QtQuick
import QtQuick.Controls
import Quorvella.Extension

// Shown while nobody is signed in: the logo and the LOGIN button, which opens the sign-in sheet. The
// button has the keyboard's focus from the start: Return or Space presses it.
Item {
    id: root
    objectName: "landingPage"
    required property LandingPageViewModel viewModel
    // Whether LOGIN shows its focus ring from the start (the keys brought the page).
    property bool ringAtStart: false

    Column {
        anchors.centerIn: parent
        spacing: 8

        Image {
            anchors.horizontalCenter: parent.horizontalCenter
            width: 180
            height: 180
            source: Theme.image("Logo")
            sourceSize.width: 360
            sourceSize.height: 360
            fillMode: Image.PreserveAspectFit
        }

        Item {
            // The platform's default padding around the button.
            anchors.horizontalCenter: parent.horizontalCenter
            width: loginButton.implicitWidth + 16
            height: loginButton.implicitHeight + 16

            AbstractButton {
                id: loginButton
                objectName: "loginButton"
                anchors.centerIn: parent
                leftPadding: 30
                rightPadding: 30
                topPadding: 10
                bottomPadding: 10
                contentItem: Text {
                    text: "LOGIN"
                    textFormat: Text.PlainText
                    color: "white"
                    font.pixelSize: Theme.font.headline.pixelSize
                    font.weight: Font.Medium
                }
                background: Rectangle {
                    color: Theme.quorvellaGreen
                    radius: 0
                    antialiasing: true
                }
                onClicked: root.viewModel.toggleLoginSheet()
                Keys.onReturnPressed: loginButton.clicked()
                Keys.onEnterPressed: loginButton.clicked()

                // The only stop on the page: Tab keeps the focus here, and shows the ring all the same.
                Keys.onTabPressed: (event) => { loginRing.showFromKeys(); event.accepted = false }
                Keys.onBacktabPressed: (event) => { loginRing.showFromKeys(); event.accepted = false }

                FocusRing {
                    id: loginRing
                    radius: 0
                }
            }
        }
    }

    Component.onCompleted: loginButton.forceActiveFocus(root.ringAtStart ? Qt.TabFocusReason : Qt.OtherFocusReason)

    Loader {
        active: root.viewModel.loginSheetIsPresented
        sourceComponent: authView
    }

    Component {
        id: authView
        AuthView {
            viewModel: root.viewModel
        }
    }
}
