# The proof's details card above the comments.
target_sources(QuorvellaExtensionCore PRIVATE
    Components/Comments/Details/ProofDetailsCard.cpp Components/Comments/Details/ProofDetailsCard.h
    Components/Comments/Details/ProofDetailsCardViewModel.cpp Components/Comments/Details/ProofDetailsCardViewModel.h
)
qt_target_qml_sources(QuorvellaExtensionCore QML_FILES
    Components/Comments/Details/ProofDetailsCardView.qml
)
# The generated type registration includes each QML type's header by its bare name.
target_include_directories(QuorvellaExtensionCore PRIVATE Components/Comments/Details)
