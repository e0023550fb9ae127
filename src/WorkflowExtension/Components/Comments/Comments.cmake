# The comments panel: its views and view-models join the extension's core.
qt_target_qml_sources(QuorvellaExtensionCore QML_FILES
    Components/Comments/CommentCardView.qml
    Components/Comments/CommentsFooterView.qml
    Components/Comments/CommentsHeaderView.qml
    Components/Comments/CommentsListView.qml
    Components/Comments/CommentsPanelView.qml
    Components/Comments/ProofDetailsCardView.qml
    Components/Comments/SpecialMessage.qml
)
target_sources(QuorvellaExtensionCore PRIVATE
    Components/Comments/CommentFiltering.cpp Components/Comments/CommentFiltering.h
    Components/Comments/CommentGrouping.cpp Components/Comments/CommentGrouping.h
    Components/Comments/CommentGroupsModel.cpp Components/Comments/CommentGroupsModel.h
    Components/Comments/CommentsFooterRules.cpp Components/Comments/CommentsFooterRules.h
    Components/Comments/CommentsListRules.cpp Components/Comments/CommentsListRules.h
    Components/Comments/CommentsListViewModel.cpp Components/Comments/CommentsListViewModel.h
    Components/Comments/CommentsPanelViewModel.cpp Components/Comments/CommentsPanelViewModel.h
    Components/Comments/CommentStatePickerOption.h
    Components/Comments/ProofDetailsCard.cpp Components/Comments/ProofDetailsCard.h
    Components/Comments/ProofDetailsCardViewModel.cpp Components/Comments/ProofDetailsCardViewModel.h
    # the upload-new-version rule the proof tile shares
    Components/UploadNewVersion.cpp Components/UploadNewVersion.h
)
target_include_directories(QuorvellaExtensionCore PRIVATE Components/Comments)
