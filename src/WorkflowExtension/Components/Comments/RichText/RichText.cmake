# A comment's HTML text: restyled, sanitised and shown without loading anything.
target_sources(QuorvellaExtensionCore PRIVATE
    Components/Comments/RichText/HTMLTextViewModel.cpp Components/Comments/RichText/HTMLTextViewModel.h
    Components/Comments/RichText/HtmlRestyling.cpp Components/Comments/RichText/HtmlRestyling.h
    Components/Comments/RichText/HtmlSanitizer.cpp Components/Comments/RichText/HtmlSanitizer.h
    Components/Comments/RichText/InertHtml.cpp Components/Comments/RichText/InertHtml.h
)
qt_target_qml_sources(QuorvellaExtensionCore QML_FILES
    Components/Comments/RichText/HTMLTextView.qml
)
# The generated type registration includes each QML type's header by its bare name.
target_include_directories(QuorvellaExtensionCore PRIVATE Components/Comments/RichText)
