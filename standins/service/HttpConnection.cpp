/*
 * Runs one HTTP/1.1 connection as a state machine. Head collects bytes up to the blank line and
 * parses them, Body reads exactly Content-Length bytes, Answering waits while the handler replies
 * through an HttpResponder, and Closing drops whatever arrives until the socket closes. The
 * handler screens each head before its body is read, and an early answer with a body pending, like
 * any refusal, closes the connection after the unread body has been drained for a while. One
 * single-shot timer bounds how long a head or body may take and how long a closing connection
 * lingers. After a kept-alive answer, the next head is read from m_buffer and then from the
 * socket.
 */
#include "HttpConnection.h"

#include <QTcpSocket>

#include <algorithm>
#include <cctype>
#include <cstring>

namespace {

// Enough to hold a head, small enough that a body nobody reads stays with its sender.
constexpr qint64 socketBufferBytes = 256 * 1024;
// How long a refused request's body is read and dropped before the connection is cut.
constexpr std::chrono::milliseconds closingTime{2000};

// Reason text for the status line; any status not listed gets the generic word "Status".
QByteArray reasonPhrase(int status)
{
    switch (status) {
    case 100: return "Continue";
    case 200: return "OK";
    case 201: return "Created";
    case 202: return "Accepted";
    case 204: return "No Content";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 408: return "Request Timeout";
    case 409: return "Conflict";
    case 413: return "Content Too Large";
    case 431: return "Request Header Fields Too Large";
    case 500: return "Internal Server Error";
    case 501: return "Not Implemented";
    case 503: return "Service Unavailable";
    default: return "Status";
    }
}

bool isToken(QByteArrayView text)
{
    // A method or header name: one or more characters of the HTTP token set, so spaces, colons and
    // control characters all fail.
    return !text.isEmpty() && std::all_of(text.begin(), text.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')
               || std::strchr("!#$%&'*+-.^_`|~", c) != nullptr;
    });
}

bool hasToken(const QByteArray &list, QByteArrayView token)
{
    // Items are compared after trimming and without regard to case, so "Keep-Alive, Close"
    // contains "close".
    for (const QByteArray &item : list.split(','))
        if (item.trimmed().compare(token, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// The head's lines without the empty line that ends them; nullopt with the status to answer when it is
// not a request this server reads.
std::optional<RequestHead> parseHead(const QByteArray &text, int *status)
{
    *status = 400;
    QList<QByteArray> lines;
    // The loop runs at least once, even for empty text, so lines.first() below always exists.
    for (qsizetype from = 0; from <= text.size();) {
        qsizetype end = text.indexOf("\r\n", from);
        if (end < 0)
            end = text.size();
        lines.append(text.mid(from, end - from));
        from = end + 2;
    }
    RequestHead head;
    const QList<QByteArray> requestLine = lines.first().split(' ');
    // Exactly three space-separated parts; a target without a leading slash, such as an absolute
    // URL or "*", is refused.
    if (requestLine.size() != 3 || !isToken(requestLine[0]) || !requestLine[1].startsWith('/'))
        return std::nullopt;
    const QByteArray &version = requestLine[2];
    if (version != "HTTP/1.1" && version != "HTTP/1.0")
        return std::nullopt;
    head.method = requestLine[0];
    head.target = requestLine[1];

    std::optional<qint64> length;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray &line = lines[i];
        // A bare CR or LF left inside a line by the CRLF split is refused.
        if (line.contains('\r') || line.contains('\n'))
            return std::nullopt;
        const qsizetype colon = line.indexOf(':');
        if (colon <= 0 || !isToken(QByteArrayView(line).first(colon)))
            return std::nullopt; // also a folded line, which starts with whitespace
        const QByteArray name = line.left(colon), value = line.mid(colon + 1).trimmed();
        if (name.compare("Content-Length", Qt::CaseInsensitive) == 0) {
            bool isNumber = false;
            const qint64 parsed = value.toLongLong(&isNumber);
            // Digits only, and at most 18 of them, so the value fits in a qint64; a repeated
            // Content-Length passes only when it agrees, so 5 and 5 pass while 5 and 6 fail.
            if (!isNumber || parsed < 0 || value.size() > 18 || !std::all_of(value.begin(), value.end(), ::isdigit)
                || (length && *length != parsed))
                return std::nullopt;
            length = parsed;
        } else if (name.compare("Transfer-Encoding", Qt::CaseInsensitive) == 0) {
            *status = 501; // only bodies of a stated length
            return std::nullopt;
        }
        head.headers.append({name, value});
    }
    head.contentLength = length.value_or(0);
    // HTTP/1.0 requests always close after one answer; HTTP/1.1 stays open unless Connection lists
    // close.
    head.keepAlive = version == "HTTP/1.1" && !hasToken(head.header("Connection"), "close");
    return head;
}

} // namespace

QByteArray RequestHead::header(QByteArrayView name) const
{
    for (const auto &[key, value] : headers)
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    return {};
}

void HttpResponder::send(const Reply &reply, const HttpHeaders &headers)
{
    // A second send, or a send after the connection was deleted (the QPointer then reads null),
    // does nothing.
    if (m_sent || !m_connection)
        return;
    m_sent = true;
    m_connection->answer(reply, headers, m_connection->m_head.keepAlive);
}

HttpConnection::HttpConnection(QTcpSocket *socket, const HttpLimits &limits, HttpHandler &handler, QObject *parent)
    : QObject(parent), m_socket(socket), m_limits(limits), m_handler(handler)
{
    // The connection owns the socket, so both are deleted when deleteLater runs on disconnect.
    m_socket->setParent(this);
    // A bounded read buffer makes TCP hold back a sender whose body is not being read.
    m_socket->setReadBufferSize(socketBufferBytes);
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &HttpConnection::timedOut);
    connect(m_socket, &QTcpSocket::readyRead, this, &HttpConnection::readAvailable);
    connect(m_socket, &QTcpSocket::disconnected, this, &QObject::deleteLater);
    startHead();
    // Bytes may already be waiting before readyRead was connected, so they are read now.
    readAvailable();
}

void HttpConnection::startHead()
{
    m_state = State::Head;
    m_head = {};
    m_body = {};
    m_timer.start(m_limits.requestTimeout);
}

void HttpConnection::readAvailable()
{
    for (;;) {
        switch (m_state) {
        case State::Head:
            if (!readHead())
                return;
            break;
        case State::Body:
            if (!readBody())
                return;
            break;
        case State::Answering: // the next request waits in the socket
            return;
        case State::Closing: {
            // Everything is discarded; m_toDrop counts down the refused body, and the disconnect
            // comes once it reaches zero or the closing timer fires.
            const qint64 dropped = m_socket->skip(m_socket->bytesAvailable());
            if (m_toDrop > 0 && dropped > 0 && (m_toDrop -= dropped) <= 0)
                m_socket->disconnectFromHost();
            return;
        }
        }
    }
}

// True when the state changed and the loop should go on.
bool HttpConnection::readHead()
{
    qsizetype end = m_buffer.indexOf("\r\n\r\n");
    while (end < 0) {
        // Reads never take more than the head limit allows, so a head with no blank line gets 431
        // once m_buffer holds maxHeadBytes.
        const qint64 room = m_limits.maxHeadBytes - m_buffer.size();
        if (room <= 0) {
            refuse(Reply::error(431, QStringLiteral("The request head is too large")));
            return true;
        }
        const QByteArray more = m_socket->read(std::min(room, m_socket->bytesAvailable()));
        if (more.isEmpty())
            return false;
        // The search restarts three bytes back, so a CRLFCRLF split across two reads is still
        // found.
        const qsizetype from = std::max<qsizetype>(0, m_buffer.size() - 3);
        m_buffer += more;
        end = m_buffer.indexOf("\r\n\r\n", from);
    }

    int status = 400;
    const std::optional<RequestHead> head = parseHead(m_buffer.left(end), &status);
    // With the head and its blank line removed, m_buffer holds only body bytes or a pipelined next
    // request.
    m_buffer.remove(0, end + 4);
    if (!head) {
        refuse(Reply::error(status, status == 501 ? QStringLiteral("Only bodies of a stated length are read")
                                                  : QStringLiteral("Bad request")));
        return true;
    }
    m_head = *head;
    m_head.localPort = m_socket->localPort();

    // An early answer to a request without a body follows the request's keep-alive; with a body
    // coming, refuse answers, drains and closes.
    if (const std::optional<HttpAnswer> early = m_handler.screen(m_head)) {
        if (m_head.contentLength == 0)
            answer(early->reply, early->headers, m_head.keepAlive);
        else
            refuse(early->reply, early->headers);
        return true;
    }
    // Checked after screen, so an early answer from the handler comes before the size limit.
    if (m_head.contentLength > m_limits.maxBodyBytes) {
        refuse(Reply::error(413, QStringLiteral("The request body is too large")));
        return true;
    }
    // Sent only when a body is expected, so that the client goes on to send it.
    if (m_head.contentLength > 0 && hasToken(m_head.header("Expect"), "100-continue"))
        m_socket->write("HTTP/1.1 100 Continue\r\n\r\n");

    m_body.reserve(m_head.contentLength);
    // Body bytes that arrived with the head are moved into m_body first; the rest comes from the
    // socket.
    m_body = m_buffer.left(m_head.contentLength);
    m_buffer.remove(0, m_body.size());
    m_state = State::Body;
    // The deadline grows with the body: with the default limits, a 10 MiB body gets 30000 ms plus
    // 10485760 * 1000 / 1048576 = 10000 ms.
    m_timer.start(m_limits.requestTimeout
                  + std::chrono::milliseconds(m_head.contentLength * 1000 / m_limits.minBodyBytesPerSecond));
    return true;
}

bool HttpConnection::readBody()
{
    const qint64 missing = m_head.contentLength - m_body.size();
    if (missing > 0) {
        m_body += m_socket->read(std::min(missing, m_socket->bytesAvailable()));
        if (m_body.size() < m_head.contentLength)
            return false;
    }
    m_state = State::Answering;
    m_timer.stop();
    // The body is moved out, leaving m_body empty for the next request; the handler may answer
    // within this call or later.
    m_handler.handle(m_head, std::exchange(m_body, {}), std::make_shared<HttpResponder>(this));
    // If the handler answered within the call, the state has moved on and the read loop continues;
    // otherwise it waits in Answering.
    return m_state != State::Answering;
}

void HttpConnection::answer(const Reply &reply, const HttpHeaders &headers, bool keepAlive, qint64 dropBeforeClosing)
{
    // A cut answer's end is the connection's.
    const QByteArray body = reply.cutAt ? reply.body.left(*reply.cutAt) : reply.body;
    // A cut reply states no length, so only closing the connection marks its end.
    keepAlive = keepAlive && !reply.cutAt;
    QByteArray head = "HTTP/1.1 " + QByteArray::number(reply.status) + ' ' + reasonPhrase(reply.status) + "\r\n";
    head += "Cache-Control: no-store\r\n";
    for (const auto &[name, value] : headers)
        head += name + ": " + value + "\r\n";
    if (!reply.contentType.isEmpty())
        head += "Content-Type: " + reply.contentType + "\r\n";
    if (!reply.cutAt)
        head += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
    head += keepAlive ? "Connection: keep-alive\r\n\r\n" : "Connection: close\r\n\r\n";
    m_socket->write(head);
    // A body of one byte or none is sent at once, since there is nothing to spread.
    if (reply.paceMs > 0 && body.size() > 1) {
        // The body in pieces spread over paceMs, so a client sees its transfer progress.
        constexpr int pieces = 20;
        // Rounded up so that 20 pieces cover the body: 1000 bytes give 50-byte pieces, and 1001
        // bytes give 51-byte pieces with a shorter last one.
        const qsizetype pieceBytes = (body.size() + pieces - 1) / pieces;
        // Set here because answer is also called from Head or Body through refuse or the timeout,
        // and reading must pause until the last piece is out.
        m_state = State::Answering;
        for (int i = 0; i < pieces; ++i)
            QTimer::singleShot(reply.paceMs * i / pieces, this, [this, piece = body.mid(i * pieceBytes, pieceBytes)] {
                m_socket->write(piece);
            });
        // The last piece is due at 19/20 of paceMs, so finishing comes after it.
        QTimer::singleShot(reply.paceMs, this, [this, keepAlive, dropBeforeClosing] {
            finishAnswer(keepAlive, dropBeforeClosing);
        });
        return;
    }
    m_socket->write(body);
    finishAnswer(keepAlive, dropBeforeClosing);
}

void HttpConnection::finishAnswer(bool keepAlive, qint64 dropBeforeClosing)
{
    if (!keepAlive) {
        m_state = State::Closing;
        // The closing timer limits the draining; when it fires in Closing, timedOut aborts the
        // socket.
        m_toDrop = dropBeforeClosing;
        m_timer.start(closingTime);
        // With nothing to drain, the graceful close starts at once.
        if (m_toDrop <= 0)
            m_socket->disconnectFromHost();
        return;
    }
    startHead();
    // Bytes of the next request may wait already, with no readyRead to come for them.
    QMetaObject::invokeMethod(this, &HttpConnection::readAvailable, Qt::QueuedConnection);
}

void HttpConnection::refuse(const Reply &reply, const HttpHeaders &headers)
{
    // Body bytes not yet buffered: for a 100-byte body with 30 bytes in m_buffer, 70 remain to
    // drop, and the buffered 30 are discarded by clear.
    const qint64 bodyLeft = m_head.contentLength - std::min<qint64>(m_buffer.size(), m_head.contentLength);
    m_buffer.clear();
    // Closing with the body unread would reset the connection before the client reads the answer.
    answer(reply, headers, false, bodyLeft);
}

void HttpConnection::timedOut()
{
    switch (m_state) {
    case State::Head:
        if (m_buffer.isEmpty()) { // idle between requests: nothing to answer
            m_state = State::Closing;
            m_timer.start(closingTime);
            m_socket->disconnectFromHost();
            return;
        }
        [[fallthrough]];
    case State::Body:
        // A partial head or body gets 408, and with nothing set to drop the connection starts
        // closing at once.
        answer(Reply::error(408, QStringLiteral("The request came too slowly")), {}, false);
        return;
    case State::Answering:
        return;
    case State::Closing:
        // A socket that has not closed within closingTime is dropped without waiting for pending
        // data.
        m_socket->abort();
        deleteLater();
        return;
    }
}
