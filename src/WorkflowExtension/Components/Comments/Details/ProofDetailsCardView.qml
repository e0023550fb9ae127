pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quorvella.Extension
import Quorvella.Platform

// The selected proof's details: its name, "Upload new version", and four collapsible rows.
Rectangle {
    id: card
    required property Environment environment
    readonly property alias viewModel: details

    implicitHeight: column.implicitHeight + 8
    radius: 10
    color: Theme.backgroundDark

    ProofDetailsCardViewModel {
        id: details
        environment: card.environment
    }

    ColumnLayout {
        id: column
        width: card.width
        spacing: 8

        RowLayout {
            Layout.fillWidth: true
            spacing: 8

            Label {
                objectName: "proofName"
                Layout.fillWidth: true
                Layout.topMargin: 8
                Layout.bottomMargin: 8
                Layout.leftMargin: 12
                text: details.name
                textFormat: Text.PlainText
                elide: Text.ElideRight
                maximumLineCount: 1
                color: Theme.primaryText
                font.family: Theme.font.subheadline.family
                font.pixelSize: Theme.font.subheadline.pixelSize
                font.bold: true
                HoverHandler {
                    id: nameHover
                }
                PlainToolTip.visible: nameHover.hovered
                PlainToolTip.delay: 600
                PlainToolTip.text: details.name
            }
            ToolButton {
                id: uploadButton
                objectName: "uploadNewVersion"
                enabled: details.uploadEnabled
                padding: 0
                display: AbstractButton.IconOnly
                focusPolicy: Qt.TabFocus
                icon.source: Theme.icon("square.and.arrow.down")
                icon.width: 15
                icon.height: 15
                icon.color: enabled ? "white" : Qt.darker("white", 2.2)
                rotation: 180
                background: null
                PlainToolTip.visible: uploadButton.hovered
                PlainToolTip.delay: 600
                PlainToolTip.text: "Upload new version"
                onClicked: details.uploadNewVersion()
                Keys.onReturnPressed: uploadButton.clicked()
                Keys.onEnterPressed: uploadButton.clicked()
                FocusRing {}
            }
            AbstractButton {
                id: collapseButton
                objectName: "collapseButton"
                Layout.preferredWidth: 12
                Layout.preferredHeight: 12
                Layout.rightMargin: 16
                focusPolicy: Qt.TabFocus
                hoverEnabled: true
                contentItem: Item {
                    Image {
                        anchors.centerIn: parent
                        width: 10
                        height: 6
                        fillMode: Image.Stretch
                        source: Theme.icon(details.showProofDetails ? "chevron.down" : "chevron.up")
                        sourceSize.width: 10
                        sourceSize.height: 6
                    }
                }
                PlainToolTip.visible: collapseButton.hovered
                PlainToolTip.delay: 600
                PlainToolTip.text: details.collapseToolTip
                onClicked: details.toggleProofDetails()
                Keys.onReturnPressed: collapseButton.clicked()
                Keys.onEnterPressed: collapseButton.clicked()
                FocusRing {}
            }
        }

        Rectangle {
            objectName: "detailsDivider"
            visible: details.showProofDetails
            Layout.fillWidth: true
            Layout.leftMargin: 8
            Layout.rightMargin: 8
            Layout.topMargin: -3
            implicitHeight: 1
            color: Theme.borderLight
        }

        Column {
            id: rows
            objectName: "detailsRows"
            visible: details.showProofDetails
            Layout.fillWidth: true
            Layout.leftMargin: 8
            Layout.rightMargin: 8
            Layout.bottomMargin: 8
            Layout.topMargin: -3

            Repeater {
                model: details.labels
                Row {
                    id: detailsRow
                    required property int index
                    required property string modelData
                    readonly property string value: details.values[index] ?? ""
                    readonly property string colourRole: details.valueColours[index] ?? "secondary"
                    width: rows.width
                    height: 20

                    Label {
                        width: detailsRow.width / 2
                        height: 20
                        leftPadding: 4
                        verticalAlignment: Text.AlignVCenter
                        text: detailsRow.modelData
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        color: Theme.primaryText
                        font.family: Theme.font.subheadline.family
                        font.pixelSize: Theme.font.subheadline.pixelSize
                        font.weight: Font.Light
                    }
                    Label {
                        objectName: "value" + detailsRow.index
                        width: detailsRow.width / 2
                        height: 20
                        leftPadding: 4
                        verticalAlignment: Text.AlignVCenter
                        text: detailsRow.value
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        maximumLineCount: 1
                        color: detailsRow.colourRole === "quorvellaGreen" ? Theme.quorvellaGreen
                             : detailsRow.colourRole === "red" ? Theme.red : Theme.secondaryText
                        font.family: Theme.font.subheadline.family
                        font.pixelSize: Theme.font.subheadline.pixelSize
                        font.weight: Font.Light
                        HoverHandler {
                            id: valueHover
                        }
                        PlainToolTip.visible: valueHover.hovered
                        PlainToolTip.delay: 600
                        PlainToolTip.text: detailsRow.value
                    }
                }
            }
        }
    }
}
