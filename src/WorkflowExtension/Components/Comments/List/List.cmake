# The comments list: grouping, filtering and ordering, its header, footer and messages.
target_sources(QuorvellaExtensionCore PRIVATE
    Components/Comments/List/CommentFiltering.cpp Components/Comments/List/CommentFiltering.h
    Components/Comments/List/CommentGrouping.cpp Components/Comments/List/CommentGrouping.h
    Components/Comments/List/CommentGroupsModel.cpp Components/Comments/List/CommentGroupsModel.h
    Components/Comments/List/CommentsFooterRules.cpp Components/Comments/List/CommentsFooterRules.h
    Components/Comments/List/CommentsListRules.cpp Components/Comments/List/CommentsListRules.h
    Components/Comments/List/CommentsListViewModel.cpp Components/Comments/List/CommentsListViewModel.h
    Components/Comments/List/CommentStatePickerOption.h
    Components/Comments/List/TabKeysRelay.cpp Components/Comments/List/TabKeysRelay.h
)
qt_target_qml_sources(QuorvellaExtensionCore QML_FILES
    Components/Comments/List/CommentsFooterView.qml
    Components/Comments/List/CommentsHeaderView.qml
    Components/Comments/List/CommentsListView.qml
    Components/Comments/List/SpecialMessage.qml
)
# The generated type registration includes each QML type's header by its bare name.
target_include_directories(QuorvellaExtensionCore PRIVATE Components/Comments/List)
