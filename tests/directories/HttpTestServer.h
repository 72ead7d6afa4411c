/*
 * Serves canned HTTP answers from a table of routes keyed by the exact request path, and records
 * every request it receives. Tests fill in routes through file(), redirect(), silent(),
 * truncated() or route() before the client connects. Each accepted socket goes to serve(), which
 * buffers bytes until the blank line that ends the headers, then parses the path and headers into
 * a Request, appends it to m_requests and calls answer(). answer() either writes one response and
 * closes the connection, or writes nothing for a silent route. Sockets are parented to the server
 * and any still open are aborted in the destructor.
 */
#pragma once
// A small HTTP/1.1 server on 127.0.0.1 and a free port, for the downloads.
// Each path answers as told: a file, an error, a redirect, a body cut short,
// or nothing at all (the connection is accepted and left hanging). Given a
// TLS configuration it speaks HTTPS.
#include <QHash>
#include <QList>
#include <QPointer>
#include <QSslConfiguration>
#include <QSslServer>
#include <QTcpServer>
#include <QTcpSocket>
#include <memory>

class HttpTestServer : public QObject {
public:
    // Answer writes the route's response; Silent never replies; Truncated announces a longer
    // Content-Length than the body it actually sends.
    enum Mode { Answer, Silent, Truncated };
    struct Route {
        int status = 200;
        QByteArray body;
        QList<QPair<QByteArray, QByteArray>> headers;
        Mode mode = Answer;
        QByteArray etag; // a request with this If-None-Match gets 304
    };
    struct Request {
        QByteArray path;
        QHash<QByteArray, QByteArray> headers; // names in lower case
    };

    explicit HttpTestServer(const QSslConfiguration *tls = nullptr)
    {
        if (tls) {
            auto *ssl = new QSslServer;
            ssl->setSslConfiguration(*tls);
            m_server.reset(ssl);
        } else {
            m_server.reset(new QTcpServer);
        }
        // A TLS connection is pending only once its handshake is done.
        const auto take = [this] {
            // Each signal drains every waiting connection, since several may be pending when one
            // fires.
            while (QTcpSocket *s = m_server->nextPendingConnection())
                serve(s);
        };
        connect(m_server.get(), &QTcpServer::newConnection, this, take);
        connect(m_server.get(), &QTcpServer::pendingConnectionAvailable, this, take);
        // Port 0 lets the system pick a free port, which is then read back through serverPort().
        m_server->listen(QHostAddress::LocalHost, 0);
        m_scheme = tls ? QStringLiteral("https") : QStringLiteral("http");
    }
    ~HttpTestServer() override
    {
        // QPointer is null for sockets already deleted, so only live ones, such as silent
        // connections still hanging, are aborted.
        for (const QPointer<QTcpSocket> &s : std::as_const(m_sockets))
            if (s)
                s->abort();
    }

    QString base() const { return QStringLiteral("%1://127.0.0.1:%2").arg(m_scheme).arg(m_server->serverPort()); }
    QString url(const QByteArray &path) const { return base() + QString::fromLatin1(path); }
    quint16 port() const { return m_server->serverPort(); }

    void file(const QByteArray &path, const QByteArray &body, const QByteArray &etag = {})
    {
        Route r;
        r.body = body;
        r.etag = etag;
        if (!etag.isEmpty())
            r.headers.append({"ETag", etag});
        m_routes.insert(path, r);
    }
    void route(const QByteArray &path, const Route &r) { m_routes.insert(path, r); }
    void redirect(const QByteArray &path, const QString &to, int status = 302)
    {
        Route r;
        r.status = status;
        r.headers.append({"Location", to.toLatin1()});
        m_routes.insert(path, r);
    }
    void silent(const QByteArray &path)
    {
        Route r;
        r.mode = Silent;
        m_routes.insert(path, r);
    }
    void truncated(const QByteArray &path, const QByteArray &body)
    {
        Route r;
        r.body = body;
        r.mode = Truncated;
        m_routes.insert(path, r);
    }

    const QList<Request> &requests() const { return m_requests; }
    // Matches the path exactly as sent, query string included.
    int count(const QByteArray &path) const
    {
        int n = 0;
        for (const Request &r : m_requests)
            n += r.path == path;
        return n;
    }

private:
    void serve(QTcpSocket *s)
    {
        m_sockets.append(s);
        // Parenting to the server deletes the socket along with the server if nothing deleted it
        // earlier.
        s->setParent(this);
        const auto consume = [this, s] {
            QByteArray &buffer = m_buffers[s];
            buffer += s->readAll();
            // Bytes arrive in pieces, so nothing is parsed until the blank line after the headers
            // is buffered. Any request body is ignored.
            const qsizetype end = buffer.indexOf("\r\n\r\n");
            if (end < 0)
                return;
            // Lines are split on LF and trimmed, so CR LF endings work; for example, "GET
            // /list.zip HTTP/1.1" gives the path "/list.zip".
            const QList<QByteArray> lines = buffer.left(end).split('\n');
            buffer.clear();
            Request req;
            const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
            req.path = first.value(1);
            for (qsizetype i = 1; i < lines.size(); ++i) {
                const qsizetype colon = lines[i].indexOf(':');
                // colon > 0 skips lines that have no name before the colon.
                if (colon > 0)
                    req.headers.insert(lines[i].left(colon).trimmed().toLower(), lines[i].mid(colon + 1).trimmed());
            }
            m_requests.append(req);
            answer(s, req);
        };
        connect(s, &QTcpSocket::readyRead, s, consume);
        // A TLS socket comes after its handshake, its request maybe with it.
        if (s->bytesAvailable() > 0)
            consume();
    }

    void answer(QTcpSocket *s, const Request &req)
    {
        const auto it = m_routes.constFind(req.path);
        Route r;
        // An unknown path gets 404 with a small HTML page.
        if (it == m_routes.constEnd()) {
            r.status = 404;
            r.body = "<html><body>Not found</body></html>";
        } else {
            r = it.value();
        }
        if (r.mode == Silent)
            return; // accepted, never answered
        // On a matching tag the route's own headers, ETag included, are still sent, with an empty
        // body and Content-Length 0.
        if (!r.etag.isEmpty() && req.headers.value("if-none-match") == r.etag) {
            r.status = 304;
            r.body.clear();
        }
        // Only 200 gets the reason "OK"; any other status says "Status".
        QByteArray head = "HTTP/1.1 " + QByteArray::number(r.status) + (r.status == 200 ? " OK" : " Status") + "\r\n";
        // For Truncated, a 10-byte body announces 10 * 2 + 100 = 120 bytes, and the connection
        // closes after 10, so the client sees a download cut short.
        const qint64 length = r.mode == Truncated ? r.body.size() * 2 + 100 : r.body.size();
        head += "Content-Length: " + QByteArray::number(length) + "\r\nConnection: close\r\n";
        for (const auto &[name, value] : std::as_const(r.headers))
            head += name + ": " + value + "\r\n";
        s->write(head + "\r\n" + r.body);
        // Connection: close is announced, and the socket closes once the written bytes have been
        // sent.
        s->disconnectFromHost();
    }

    std::unique_ptr<QTcpServer> m_server;
    QString m_scheme;
    QHash<QByteArray, Route> m_routes;
    QList<Request> m_requests;
    // Partial request bytes for each socket, kept across readyRead calls.
    QHash<QTcpSocket *, QByteArray> m_buffers;
    QList<QPointer<QTcpSocket>> m_sockets;
};
