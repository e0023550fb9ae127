# Attachments: the sheet for picking them, their list and its downloads.
target_sources(QuorvellaExtensionCore PRIVATE
    Components/Comments/Attachments/AttachmentsDownload.cpp Components/Comments/Attachments/AttachmentsDownload.h
    Components/Comments/Attachments/AttachmentsHost.cpp Components/Comments/Attachments/AttachmentsHost.h
    Components/Comments/Attachments/AttachmentsListViewModel.cpp Components/Comments/Attachments/AttachmentsListViewModel.h
)
qt_target_qml_sources(QuorvellaExtensionCore QML_FILES
    Components/Comments/Attachments/AttachmentsButton.qml
    Components/Comments/Attachments/AttachmentsListView.qml
    Components/Comments/Attachments/AttachmentsSheet.qml
    Components/Comments/Attachments/DownloadRing.qml
)
# The generated type registration includes each QML type's header by its bare name.
target_include_directories(QuorvellaExtensionCore PRIVATE Components/Comments/Attachments)
