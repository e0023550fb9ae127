# The proof tile with its info strip, progress ring, actions overlay and context menu.
qt_target_qml_sources(QuorvellaExtensionCore
    QML_FILES
        Components/ProofCard/CircularProgressView.qml
        Components/ProofCard/ProofActionsOverlayView.qml
        Components/ProofCard/ProofCardContextMenu.qml
        Components/ProofCard/ProofCardInfoView.qml
        Components/ProofCard/ProofCardTileView.qml
)
target_sources(QuorvellaExtensionCore PRIVATE
        Components/ProofCard/ProofTileActions.cpp Components/ProofCard/ProofTileActions.h
        Components/ProofCard/ProofTileAppearance.cpp Components/ProofCard/ProofTileAppearance.h
        Components/ProofCard/ProofTilesModel.cpp Components/ProofCard/ProofTilesModel.h
        Components/ProofCard/ThumbnailWatcher.cpp Components/ProofCard/ThumbnailWatcher.h
)
target_include_directories(QuorvellaExtensionCore PRIVATE Components/ProofCard)
