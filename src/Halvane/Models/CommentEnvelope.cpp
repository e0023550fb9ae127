/*
 * Hashes the comment models so that values equal under their operator== hash alike. A Pin feeds
 * every field, users and comments feed only their ids, and a group feeds its ids in order.
 */
#include "Halvane/Models/CommentEnvelope.h"

#include <QHashFunctions>

namespace Halvane {

size_t qHash(const Pin &pin, size_t seed) noexcept
{
    for (const std::optional<double> &field : {pin.x, pin.y, pin.x2, pin.y2, pin.time, pin.duration}) {
        // Presence goes in before the value, so an absent field and a field holding 0 hash apart.
        seed = qHashMulti(seed, int(field.has_value()));
        if (field)
            seed = qHashMulti(seed, *field == 0 ? 0.0 : *field); // -0 hashes as 0, as it compares
    }
    return seed;
}

size_t qHash(const CommentUser &user, size_t seed) noexcept
{
    return ::qHash(user.id, seed);
}

size_t qHash(const CommentEnvelope &comment, size_t seed) noexcept
{
    return ::qHash(comment.id, seed);
}

size_t qHash(const CommentGroup &group, size_t seed) noexcept
{
    seed = qHashMulti(seed, group.mainComment.id, group.replies.size());
    for (const CommentEnvelope &reply : group.replies)
        seed = qHashMulti(seed, reply.id);
    return seed;
}

} // namespace Halvane
