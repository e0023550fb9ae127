# The comment card: the main comment with its marks and navigation, its replies and composer.
target_sources(QuorvellaExtensionCore PRIVATE
    Components/Comments/AttachmentsHost.cpp Components/Comments/AttachmentsHost.h
    Components/Comments/CommentCardViewModel.cpp Components/Comments/CommentCardViewModel.h
    Components/Comments/CommentRules.cpp Components/Comments/CommentRules.h
    Components/Comments/CommentViewModel.cpp Components/Comments/CommentViewModel.h
    Components/Comments/HtmlRestyling.cpp Components/Comments/HtmlRestyling.h
    Components/Comments/HTMLTextViewModel.cpp Components/Comments/HTMLTextViewModel.h
    Components/Comments/Playhead.cpp Components/Comments/Playhead.h
)
target_include_directories(QuorvellaExtensionCore PRIVATE Components/Comments)
qt_target_qml_sources(QuorvellaExtensionCore QML_FILES
    Components/Comments/AgreesBadge.qml
    Components/Comments/AttachmentsButton.qml
    Components/Comments/CommentView.qml
    Components/Comments/DownloadRing.qml
    Components/Comments/HTMLTextView.qml
    Components/Comments/MarkCheckBox.qml
    Components/Comments/RowButton.qml
)
