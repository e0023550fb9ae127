# Dialogs: the download progress dialog, which no screen shows.
qt_target_qml_sources(QuorvellaExtensionCore
    QML_FILES
        Components/Dialogs/DownloadProgressDialog.qml
)
target_sources(QuorvellaExtensionCore PRIVATE
        Components/Dialogs/DownloadProgressDialogModel.cpp Components/Dialogs/DownloadProgressDialogModel.h
)
target_include_directories(QuorvellaExtensionCore PRIVATE Components/Dialogs)
