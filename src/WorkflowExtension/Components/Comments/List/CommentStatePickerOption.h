#pragma once

#include "Halvane/Extensions/RawValue.h"
#include "Halvane/Models/CommentOptions.h"

#include <optional>

// The comments panel's state choice; the raw text is the picker's text, not the service's code.
enum class CommentStatePickerOption { all, unmarked, todo, done };

constexpr auto rawValues(CommentStatePickerOption)
{
    using E = CommentStatePickerOption;
    return std::to_array<Halvane::RawCase<E>>({
        {E::all, u"All"},
        {E::unmarked, u"Unmarked"},
        {E::todo, u"To-do"},
        {E::done, u"Done"},
    });
}

// The comment state the option asks for; none for `all`.
constexpr std::optional<Halvane::CommentState> state(CommentStatePickerOption option)
{
    switch (option) {
    case CommentStatePickerOption::unmarked:
        return Halvane::CommentState::unmarked;
    case CommentStatePickerOption::todo:
        return Halvane::CommentState::todo;
    case CommentStatePickerOption::done:
        return Halvane::CommentState::done;
    case CommentStatePickerOption::all:
        break;
    }
    return std::nullopt;
}
