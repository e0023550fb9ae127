# Replies and the reply composer.
target_sources(QuorvellaExtensionCore PRIVATE
    Components/Comments/Reply/ReplyCommentViewModel.cpp Components/Comments/Reply/ReplyCommentViewModel.h
    Components/Comments/Reply/ReplyDrafts.cpp Components/Comments/Reply/ReplyDrafts.h
    Components/Comments/Reply/ReplySend.cpp Components/Comments/Reply/ReplySend.h
    Components/Comments/Reply/ReplyViewModel.cpp Components/Comments/Reply/ReplyViewModel.h
)
qt_target_qml_sources(QuorvellaExtensionCore QML_FILES
    Components/Comments/Reply/ReplyCommentView.qml
    Components/Comments/Reply/ReplyView.qml
)
# The generated type registration includes each QML type's header by its bare name.
target_include_directories(QuorvellaExtensionCore PRIVATE Components/Comments/Reply)
