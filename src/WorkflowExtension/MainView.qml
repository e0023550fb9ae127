import QtQuick
import QtQuick.Controls
import Quorvella.Extension

// The panel's root: loading until the service is ready, then the landing page or the split view.
Rectangle {
    id: root
    required property RootViewModel viewModel
    color: Theme.backgroundLightest

    // A double click acts once anywhere in the panel.
    PanelInput {
        id: input
        scope: root
    }

    Component {
        id: landingPage
        LandingPageView {
            viewModel: root.viewModel.landingPage
            // After a logout from the keys, LOGIN shows where they are.
            ringAtStart: input.fromKeys
        }
    }

    Component {
        id: contentView
        ContentView {
            objectName: "contentView"
            viewModel: root.viewModel.content
        }
    }

    BusyIndicator {
        objectName: "loadingIndicator"
        anchors.centerIn: parent
        running: visible
        // Light on the dark pane, whichever style draws it.
        palette.text: Theme.primaryText
        palette.dark: Theme.primaryText
        visible: root.viewModel.phase === RootViewModel.Loading
    }

    Loader {
        anchors.fill: parent
        active: root.viewModel.phase === RootViewModel.SignedOut
        sourceComponent: landingPage
    }

    Loader {
        anchors.fill: parent
        active: root.viewModel.phase === RootViewModel.SignedIn && root.viewModel.content !== null
        sourceComponent: contentView
    }
}
