pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import Quorvella.Extension

// The proof grid's place in the dashboard: the filtered, ordered proofs of the selected folder
// (dashboard.proofsModel.filtered, one row per proof keyed by its id). For now a plain list of the
// proofs' names; loads every folder when it appears.
Item {
    id: root

    required property Environment environment
    required property DashboardViewModel dashboard

    Component.onCompleted: root.dashboard.loadAllProofs()

    Label {
        anchors.centerIn: parent
        visible: root.dashboard.isLoadingProofs
        text: "Loading proofs..."
        font.weight: Font.Light
        color: Theme.primaryText
    }

    ListView {
        objectName: "proofList"
        anchors.fill: parent
        anchors.margins: 8
        visible: !root.dashboard.isLoadingProofs
        clip: true
        spacing: 4
        model: root.dashboard.proofsModel.filtered
        delegate: Label {
            id: row
            required property string name
            required property string proofId
            objectName: "proof " + proofId
            width: ListView.view.width
            text: name
            textFormat: Text.PlainText
            elide: Text.ElideRight
            color: row.proofId === root.environment.selectedProofModel.proofId ? Theme.quorvellaGreen
                                                                              : Theme.primaryText
            TapHandler {
                onTapped: root.dashboard.selectProof(row.proofId)
            }
        }
    }
}
