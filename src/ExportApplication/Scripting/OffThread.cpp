#include "ExportApplication/Scripting/OffThread.h"

namespace Scripting {

OffThread::OffThread(QObject *parent)
    : QObject(parent)
    , m_mailbox(std::make_shared<Mailbox>())
{
    m_mailbox->receiver = this;
}

OffThread::~OffThread()
{
    // Answers posted before this are dropped with this object's events; later ones are not posted.
    const std::lock_guard<std::mutex> locked(m_mailbox->lock);
    m_mailbox->receiver = nullptr;
}

} // namespace Scripting
