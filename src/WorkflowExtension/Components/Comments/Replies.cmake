# Replies, the reply composer and the attachments list with its download.
target_sources(QuorvellaExtensionCore PRIVATE
    Components/Comments/AttachmentsListViewModel.cpp Components/Comments/AttachmentsListViewModel.h
    Components/Comments/ReplyCommentViewModel.cpp Components/Comments/ReplyCommentViewModel.h
    Components/Comments/ReplyViewModel.cpp Components/Comments/ReplyViewModel.h
)
qt_target_qml_sources(QuorvellaExtensionCore QML_FILES
    Components/Comments/AttachmentsListView.qml
    Components/Comments/AttachmentsSheet.qml
    Components/Comments/ReplyCommentView.qml
    Components/Comments/ReplyView.qml
)
