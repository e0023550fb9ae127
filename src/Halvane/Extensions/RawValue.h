#pragma once

// Enumerations whose cases carry a text raw value. An enumeration takes part by declaring, next to
// itself, a constexpr `rawValues(E)` that returns its cases with their texts in declaration order:
//
//     enum class CommentState { unmarked, todo, done };
//     constexpr auto rawValues(CommentState)
//     {
//         return std::to_array<RawCase<CommentState>>(
//             {{CommentState::unmarked, u"unmarked"}, {CommentState::todo, u"todo"}, {CommentState::done, u"done"}});
//     }

#include <QList>
#include <QString>
#include <QStringView>

#include <array>
#include <optional>
#include <string_view>

namespace Halvane {

template <class E>
struct RawCase
{
    E value;
    std::u16string_view raw;
};

template <class E>
concept RawEnum = std::is_enum_v<E> && requires(E e) { rawValues(e); };

template <RawEnum E>
QString rawValue(E value)
{
    for (const auto &c : rawValues(E{}))
        if (c.value == value)
            return QString::fromUtf16(c.raw.data(), qsizetype(c.raw.size()));
    return {};
}

// Exact, case-sensitive match; nullopt for any other text.
template <RawEnum E>
std::optional<E> fromRawValue(QStringView text)
{
    for (const auto &c : rawValues(E{}))
        if (QStringView(c.raw.data(), qsizetype(c.raw.size())) == text)
            return c.value;
    return std::nullopt;
}

template <RawEnum E>
QList<E> allCases()
{
    QList<E> cases;
    for (const auto &c : rawValues(E{}))
        cases.append(c.value);
    return cases;
}

// Hashing through the raw text, so that equal cases hash alike across builds.
template <RawEnum E>
size_t qHash(E value, size_t seed = 0)
{
    return ::qHash(rawValue(value), seed);
}

} // namespace Halvane
