# Controls and list models that several panes share: the keyed list model, the search field, the
# menu icon button with its entries, icon buttons, the keyboard focus ring and its hand-over, the
# click handler and the panel's double-click guard, and the text order.
qt_target_qml_sources(QuorvellaExtensionCore
    QML_FILES
        Components/Buttons/ClickHandler.qml
        Components/Buttons/FocusHandOver.qml
        Components/Buttons/FocusRing.qml
        Components/Buttons/IconButton.qml
        Components/Buttons/MenuEntry.qml
        Components/Buttons/MenuIconButton.qml
        Components/Buttons/MenuRepeater.qml
        Components/Buttons/MenuSectionTitle.qml
        Components/Buttons/PickerEntry.qml
        Components/Buttons/StateDot.qml
        Components/TextFields/SearchTextField.qml
)
target_sources(QuorvellaExtensionCore PRIVATE
    Components/Buttons/PanelInput.cpp Components/Buttons/PanelInput.h
    Components/Buttons/ScopeWindowFilter.cpp Components/Buttons/ScopeWindowFilter.h
    Components/KeyedListModel.cpp Components/KeyedListModel.h
    Extensions/TextOrder.cpp Extensions/TextOrder.h
    Extensions/WholePercent.h
)
# The generated type registration includes each QML type's header by its bare name.
target_include_directories(QuorvellaExtensionCore PRIVATE Components/Buttons)
# Until the dashboard's files name their headers from src/.
target_include_directories(QuorvellaExtensionCore PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
