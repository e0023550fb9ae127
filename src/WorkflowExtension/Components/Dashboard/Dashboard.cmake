# The proof dashboard: its views and view-models join the extension's core.
qt_target_qml_sources(QuorvellaExtensionCore
    QML_FILES
        Components/Dashboard/DashboardFooterView.qml
        Components/Dashboard/DashboardHeaderView.qml
        Components/Dashboard/DashboardView.qml
        Components/Dashboard/FiltersMenuButton.qml
        Components/Dashboard/InboxView.qml
        Components/Dashboard/UploadProgressView.qml
)
target_sources(QuorvellaExtensionCore PRIVATE
        Components/Dashboard/DashboardFooterViewModel.cpp Components/Dashboard/DashboardFooterViewModel.h
        Components/Dashboard/DashboardHeaderViewModel.cpp Components/Dashboard/DashboardHeaderViewModel.h
        Components/Dashboard/DashboardViewModel.cpp Components/Dashboard/DashboardViewModel.h
        Components/Dashboard/FilterOptions.cpp Components/Dashboard/FilterOptions.h
        Components/Dashboard/FiltersMenuViewModel.cpp Components/Dashboard/FiltersMenuViewModel.h
        Components/Dashboard/ProofsModel.cpp Components/Dashboard/ProofsModel.h
        Components/Dashboard/UploadsInProgress.cpp Components/Dashboard/UploadsInProgress.h
)
target_include_directories(QuorvellaExtensionCore PRIVATE Components Components/Dashboard)
