# The proof dashboard: its views and view-models join the extension's core.
qt_target_qml_sources(QuorvellaExtensionCore QML_FILES
    Components/Dashboard/DashboardView.qml
)
target_sources(QuorvellaExtensionCore PRIVATE
    Components/Dashboard/FilterOptions.cpp Components/Dashboard/FilterOptions.h
    Components/Dashboard/ProofsModel.cpp Components/Dashboard/ProofsModel.h
    Components/Dashboard/UploadsInProgress.cpp Components/Dashboard/UploadsInProgress.h
)
target_include_directories(QuorvellaExtensionCore PRIVATE Components Components/Dashboard)
