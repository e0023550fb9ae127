#include "Halvane/Models/CommentOptions.h"

#include <QHashFunctions>

namespace Halvane {

namespace {

// A list feeds its length before its elements, so that ["a", "b"] and ["ab"] stay apart.
size_t hashList(const QList<QString> &list, size_t seed)
{
    return qHashRange(list.begin(), list.end(), qHashMulti(seed, list.size()));
}

} // namespace

size_t qHash(const CommentFilterOption &option, size_t seed) noexcept
{
    seed = qHashMulti(seed, rawValue(option.id), option.name, option.selected, option.isDisabled);
    seed = hashList(option.commentUsersSelected, seed);
    return hashList(option.mentionedUsersSelected, seed);
}

} // namespace Halvane
