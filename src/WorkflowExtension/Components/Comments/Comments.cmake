# The comments panel: the panel itself, then one folder per part of it.
qt_target_qml_sources(QuorvellaExtensionCore QML_FILES
    Components/Comments/CommentsPanelView.qml
)
target_sources(QuorvellaExtensionCore PRIVATE
    Components/Comments/CommentsPanelViewModel.cpp Components/Comments/CommentsPanelViewModel.h
    # the upload-new-version rule the proof tile shares
    Components/UploadNewVersion.cpp Components/UploadNewVersion.h
)
target_include_directories(QuorvellaExtensionCore PRIVATE Components/Comments)
include(${CMAKE_CURRENT_LIST_DIR}/List/List.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/Details/Details.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/Card/Card.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/RichText/RichText.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/Reply/Reply.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/Attachments/Attachments.cmake)
