#pragma once

#include "Http.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <chrono>
#include <optional>
#include <memory>
#include <utility>

class QTcpSocket;

using HttpHeaders = QList<std::pair<QByteArray, QByteArray>>;

// What a connection accepts before it gives up on a request.
struct HttpLimits
{
    qint64 maxBodyBytes = 256 * 1024 * 1024; // a 200 MB movie in one piece still goes
    qsizetype maxHeadBytes = 64 * 1024;
    // A connection waiting for a request must bring its whole head within this; a body gets this
    // plus its size at the slowest rate below. Idle and trickling connections are closed.
    std::chrono::milliseconds requestTimeout{30000};
    qint64 minBodyBytesPerSecond = 1024 * 1024;
};

// The request line and headers of one request.
struct RequestHead
{
    QByteArray method;
    QByteArray target; // as sent: path and query, still percent-encoded
    HttpHeaders headers;
    qint64 contentLength = 0;
    bool keepAlive = true;
    quint16 localPort = 0; // of the connection it came on

    // The first header of that name (case-insensitive); empty when there is none.
    QByteArray header(QByteArrayView name) const;
};

class HttpConnection;

// Writes the answer to one request, now or later. Answers once; a connection that has gone away
// is not written to.
class HttpResponder
{
public:
    explicit HttpResponder(HttpConnection *connection) : m_connection(connection) {}
    void send(const Reply &reply, const HttpHeaders &headers = {});

private:
    QPointer<HttpConnection> m_connection;
    bool m_sent = false;
};

struct HttpAnswer
{
    Reply reply;
    HttpHeaders headers;
};

// What the server does with the requests of a connection.
class HttpHandler
{
public:
    virtual ~HttpHandler() = default;
    // Called with the head, before any of the body is read. An answer here ends the request:
    // its body is never kept, and a connection with a body coming closes.
    virtual std::optional<HttpAnswer> screen(const RequestHead &head) = 0;
    // The whole request; the answer may come later through `responder`.
    virtual void handle(const RequestHead &head, QByteArray body, std::shared_ptr<HttpResponder> responder) = 0;
};

// One HTTP/1.1 connection: reads one request at a time (Content-Length bodies only), in the
// socket's small read buffer so that a sender that is not read waits, and deletes itself when the
// connection ends.
class HttpConnection : public QObject
{
    Q_OBJECT

public:
    HttpConnection(QTcpSocket *socket, const HttpLimits &limits, HttpHandler &handler, QObject *parent = nullptr);

private:
    friend class HttpResponder;
    enum class State { Head, Body, Answering, Closing };

    void readAvailable();
    bool readHead();
    bool readBody();
    void startHead();
    // Without keep-alive the connection closes once `dropBeforeClosing` more bytes have been read
    // and dropped, or after a moment.
    void answer(const Reply &reply, const HttpHeaders &headers, bool keepAlive, qint64 dropBeforeClosing = 0);
    // After the answer's last byte: closes, or waits for the next request.
    void finishAnswer(bool keepAlive, qint64 dropBeforeClosing);
    // Answers without reading the body, which is then read and dropped for a moment so that the
    // client sees the answer rather than a reset connection.
    void refuse(const Reply &reply, const HttpHeaders &headers = {});
    void timedOut();

    QTcpSocket *m_socket;
    HttpLimits m_limits;
    HttpHandler &m_handler;
    State m_state = State::Head;
    QByteArray m_buffer; // bytes after the last request's end, not yet read as a head
    RequestHead m_head;
    QByteArray m_body;
    qint64 m_toDrop = 0;
    QTimer m_timer;
};
