# The proof grid: its view-model and the thumbnail prefetch (InboxView.qml is listed with the dashboard).
target_sources(QuorvellaExtensionCore PRIVATE
        Components/Dashboard/InboxViewModel.cpp Components/Dashboard/InboxViewModel.h
        Components/Dashboard/ThumbnailPrefetch.cpp Components/Dashboard/ThumbnailPrefetch.h
)
