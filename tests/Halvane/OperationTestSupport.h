#pragma once

// Shared by the tests of the client's service operations: a recorder of the callbacks an
// operation makes, each written as one line of text.

#include "SDKClientTestSupport.h"

#include "Halvane/Models/CommentEnvelope.h"
#include "Halvane/Models/CommentFiles.h"
#include "Halvane/Models/CommentOptions.h"
#include "Halvane/Models/Proof.h"
#include "Halvane/Models/Workflow.h"

#include <QUrl>

namespace OperationTesting {

using namespace Halvane;

inline QString show(const QString &text) { return text; }
inline QString show(double number) { return QString::number(number); }
inline QString show(const QUrl &url) { return url.toLocalFile(); }
inline QString show(CommentState state) { return rawValue(state); }
inline QString show(const Proof &proof) { return proof.id; }
inline QString show(const Workflow &workflow) { return workflow.id; }
inline QString show(const CommentEnvelope &comment) { return comment.id; }
inline QString show(const SpecialUser &user) { return user.id + u'/' + user.email; }
inline QString show(const FileDetails &details) { return details.id + u'/' + details.name; }
// Own errors by their message, others by their domain.
inline QString show(const Error &error)
{
    return error.domain == u"SDKClient" ? error.userInfo.value(QStringLiteral("message")).toString() : error.domain;
}
template <class T>
QString show(const QList<T> &values)
{
    QStringList shown;
    for (const T &value : values)
        shown.append(show(value));
    return u'[' + shown.join(u',') + u']';
}

// Records callbacks in order as "<name> <argument> ...", and whether one came while the operation
// was still being called (which no callback may). The callbacks hold what they record: one that
// comes after the recorder is gone (its test gave up waiting) records into nothing anybody reads.
class Recorder
{
public:
    template <class Operation>
    void call(Operation &&operation)
    {
        m_state->inCall = true;
        operation();
        m_state->inCall = false;
    }

    template <class... Args>
    std::function<void(Args...)> record(const QString &name)
    {
        return [state = m_state, name](Args... args) {
            state->calledInsideCall = state->calledInsideCall || state->inCall;
            QStringList parts{name};
            (parts.append(show(args)), ...);
            state->lines.append(parts.join(u' '));
            state->errors.append(lastError(args...));
        };
    }

    // Waits until `count` callbacks have come; then a little longer, so extra ones show too.
    bool waitFor(qsizetype count, int settleMs = 100)
    {
        if (!spinUntil([&] { return m_state->lines.size() >= count; }))
            return false;
        spinUntil([] { return false; }, settleMs);
        return true;
    }

    const QStringList &lines() const { return m_state->lines; }
    bool calledInsideCall() const { return m_state->calledInsideCall; }
    // The error handed to the latest failure, if any.
    std::optional<Error> error() const
    {
        return m_state->errors.isEmpty() ? std::nullopt : m_state->errors.constLast();
    }
    // Starts afresh; callbacks handed out before record into the old state.
    void clear() { m_state = std::make_shared<State>(); }

private:
    static std::optional<Error> lastError() { return std::nullopt; }
    template <class First, class... Rest>
    static std::optional<Error> lastError(const First &first, const Rest &...rest)
    {
        if constexpr (std::is_same_v<std::decay_t<First>, Error>)
            return first;
        else
            return lastError(rest...);
    }

    struct State
    {
        QStringList lines;
        QList<std::optional<Error>> errors;
        bool inCall = false;
        bool calledInsideCall = false;
    };
    std::shared_ptr<State> m_state = std::make_shared<State>();
};

} // namespace OperationTesting
