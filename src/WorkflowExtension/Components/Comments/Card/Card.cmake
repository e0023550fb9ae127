# The comment card: the main comment with its marks, pins, ranges and playhead moves.
target_sources(QuorvellaExtensionCore PRIVATE
    Components/Comments/Card/CommentRules.cpp Components/Comments/Card/CommentRules.h
    Components/Comments/Card/CommentViewModel.cpp Components/Comments/Card/CommentViewModel.h
    Components/Comments/Card/Playhead.cpp Components/Comments/Card/Playhead.h
)
qt_target_qml_sources(QuorvellaExtensionCore QML_FILES
    Components/Comments/Card/AgreesBadge.qml
    Components/Comments/Card/CommentCardView.qml
    Components/Comments/Card/CommentView.qml
    Components/Comments/Card/MarkCheckBox.qml
    Components/Comments/Card/RowButton.qml
)
# The generated type registration includes each QML type's header by its bare name.
target_include_directories(QuorvellaExtensionCore PRIVATE Components/Comments/Card)
