# The comment card: the main comment with its marks and navigation, its replies and composer.
target_sources(QuorvellaExtensionCore PRIVATE
    Components/Comments/CommentRules.cpp Components/Comments/CommentRules.h
    Components/Comments/HtmlRestyling.cpp Components/Comments/HtmlRestyling.h
)
target_include_directories(QuorvellaExtensionCore PRIVATE Components/Comments)
