# The proof dashboard: its views and view-models join the extension's core.
qt_target_qml_sources(QuorvellaExtensionCore QML_FILES
    Components/Dashboard/DashboardView.qml
)
