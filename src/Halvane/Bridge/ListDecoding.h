#pragma once

// Decoding a long list result while it is still being pulled from the page: runs of whole elements
// are decoded on worker threads as they arrive, so the decode hides behind the transfer.

#include "Halvane/Bridge/ArraySplitter.h"
#include "Halvane/ScriptResult.h"

#include <QList>
#include <QMutex>
#include <QSemaphore>
#include <QThreadPool>

#include <atomic>
#include <functional>
#include <memory>

namespace Halvane::Bridge {

template <class T>
struct ListElement
{
    using type = void;
};
template <class E>
struct ListElement<QList<E>>
{
    using type = E;
};

// Whether T is a list whose long results are decoded in parts.
template <class T>
inline constexpr bool decodedInParts = !std::is_void_v<typename ListElement<T>::type>;

// Takes a list result's UTF-8 pieces (receiver()) and then its outcome (finish()). Texts shorter
// than a pulled slice, and texts the splitter cannot split, are decoded whole by the bridge's
// rules, so a failure is reported exactly as for any result.
template <class List>
class ListDecoding
{
public:
    static constexpr qsizetype splitFrom = 1 << 20; // bytes in the first piece

    std::function<bool(QByteArrayView)> receiver(std::shared_ptr<ListDecoding> self)
    {
        return [self](QByteArrayView utf8) {
            self->take(utf8);
            return true;
        };
    }

    ScriptResult<List> finish(const ScriptOutcome &outcome)
    {
        const auto *taken = std::get_if<TakenText>(&outcome);
        if (m_splitting && taken && taken->complete) {
            if (const std::optional<QByteArray> last = m_splitter.finish()) {
                decodeRun(*last);
                m_parts->done.acquire(int(m_started));
                if (!m_parts->failed) {
                    List list;
                    for (const auto &part : m_parts->lists)
                        list.append(part);
                    return {std::move(list), std::nullopt};
                }
            }
        }
        return readScriptResult<List>(outcome, m_whole);
    }

private:
    struct Parts
    {
        QMutex mutex;
        QList<List> lists;
        QSemaphore done;
        std::atomic_bool failed = false;
    };

    void take(QByteArrayView utf8)
    {
        if (m_whole.isEmpty() && utf8.size() >= splitFrom)
            m_splitting = true;
        m_whole.append(utf8);
        if (!m_splitting || !m_splitter.usable())
            return;
        for (const QByteArray &run : m_splitter.feed(utf8)) {
            QMutexLocker lock(&m_parts->mutex);
            const qsizetype index = m_parts->lists.size();
            m_parts->lists.append(List());
            lock.unlock();
            ++m_started;
            QThreadPool::globalInstance()->start([parts = m_parts, run, index] {
                auto decoded = JsonDecoder(DateCoding::Iso8601Full).decode<List>(run);
                QMutexLocker lock(&parts->mutex);
                if (decoded)
                    parts->lists[index] = std::move(*decoded.value);
                else
                    parts->failed = true;
                lock.unlock();
                parts->done.release();
            });
        }
    }

    // The last run, here and now.
    void decodeRun(const QByteArray &run)
    {
        auto decoded = JsonDecoder(DateCoding::Iso8601Full).decode<List>(run);
        QMutexLocker lock(&m_parts->mutex);
        if (decoded)
            m_parts->lists.append(std::move(*decoded.value));
        else
            m_parts->failed = true;
    }

    QByteArray m_whole;
    ArraySplitter m_splitter;
    std::shared_ptr<Parts> m_parts = std::make_shared<Parts>();
    qsizetype m_started = 0;
    bool m_splitting = false;
};

} // namespace Halvane::Bridge
