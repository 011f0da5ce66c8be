/*
 * Serves scripted HTTP/1.1 answers on a local port for tests of server calls. Each accepted socket
 * gets a byte buffer. process() parses as many complete requests as the buffer holds, records each
 * one, emits requestReceived, then picks an answer from the route keyed by upper-cased method and
 * path. answer() writes the status line, headers and body, or hangs, aborts, or sends half a body
 * and aborts, depending on the response's action. A route's responses are used in order, a handler
 * route is called for each request, and requests with no route get a 404 error envelope.
 */
#include "support/fake_server.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QTcpSocket>
#include <QTimer>
#include <QUrlQuery>

namespace {

// Upper-casing the method lets "get" and "GET" share a route; the path stays case-sensitive.
QString routeKey(const QString& method, const QString& path) {
    return method.toUpper() + " " + path;
}

// Only the reason phrase depends on this table; unlisted codes still go out with their number and
// the word "Status".
QByteArray reason(int status) {
    switch (status) {
    case 200:
        return "OK";
    case 201:
        return "Created";
    case 204:
        return "No Content";
    case 400:
        return "Bad Request";
    case 401:
        return "Unauthorized";
    case 403:
        return "Forbidden";
    case 404:
        return "Not Found";
    case 422:
        return "Unprocessable Entity";
    case 500:
        return "Internal Server Error";
    case 502:
        return "Bad Gateway";
    case 503:
        return "Service Unavailable";
    default:
        return "Status";
    }
}

// Splits a multipart body into parts; it answers an empty list when the content type has no
// boundary, and it stops at the first malformed part.
QList<RecordedPart> parseMultipart(const QByteArray& contentType, const QByteArray& body) {
    QList<RecordedPart> parts;
    const int b = contentType.indexOf("boundary=");
    if (b < 0)
        return parts;
    // 9 is the length of "boundary="; a quoted boundary is cut at its closing quote, and an
    // unquoted one at any following parameter.
    QByteArray boundary = contentType.mid(b + 9);
    if (boundary.startsWith('"'))
        boundary = boundary.mid(1, boundary.indexOf('"', 1) - 1);
    const int semi = boundary.indexOf(';');
    if (semi >= 0)
        boundary = boundary.left(semi);
    const QByteArray delimiter = "--" + boundary;
    qsizetype pos = body.indexOf(delimiter);
    while (pos >= 0) {
        pos += delimiter.size();
        if (body.mid(pos, 2) == "--")
            break;
        // Skips the CRLF after the delimiter line to reach the part headers.
        pos += 2; // CRLF
        const qsizetype headerEnd = body.indexOf("\r\n\r\n", pos);
        if (headerEnd < 0)
            break;
        const QByteArray headerBlock = body.mid(pos, headerEnd - pos);
        // A part's data ends at the CRLF that comes before the next delimiter, so that CRLF is not
        // part of the data.
        const qsizetype next = body.indexOf("\r\n" + delimiter, headerEnd + 4);
        if (next < 0)
            break;
        RecordedPart part;
        part.data = body.mid(headerEnd + 4, next - headerEnd - 4);
        for (const QByteArray& line : headerBlock.split('\n')) {
            const QByteArray l = line.trimmed();
            const QByteArray lower = l.toLower();
            if (lower.startsWith("content-disposition:")) {
                auto param = [&](const QByteArray& key) -> QString {
                    const QByteArray needle = key + "=\"";
                    const int i = l.indexOf(needle);
                    if (i < 0)
                        return QString();
                    const int end = l.indexOf('"', i + needle.size());
                    return QString::fromUtf8(l.mid(i + needle.size(), end - i - needle.size()));
                };
                // The leading space or semicolon keeps "name" from matching inside "filename=".
                part.name = param(" name");
                if (part.name.isEmpty())
                    part.name = param(";name");
                part.fileName = param("filename");
            } else if (lower.startsWith("content-type:")) {
                // 13 is the length of "content-type:".
                part.contentType = QString::fromUtf8(l.mid(13).trimmed());
            }
        }
        parts.append(part);
        // The +2 skips the CRLF so that pos lands on the next delimiter.
        pos = next + 2;
    }
    return parts;
}

} // namespace

// Answers a null QJsonValue for an empty body or for one that is not a JSON object or array.
QJsonValue RecordedRequest::json() const {
    const QJsonDocument doc = QJsonDocument::fromJson(body);
    if (doc.isObject())
        return doc.object();
    if (doc.isArray())
        return doc.array();
    return QJsonValue();
}

const RecordedPart* RecordedRequest::part(const QString& name) const {
    for (const RecordedPart& p : parts)
        if (p.name == name)
            return &p;
    return nullptr;
}

// A scalar is wrapped in an array and then stripped of its brackets: 5 serializes as "[5]" and is
// sent as "5".
FakeResponse FakeResponse::json(const QJsonValue& value, int status) {
    FakeResponse r;
    r.status = status;
    if (value.isObject())
        r.body = QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact);
    else if (value.isArray())
        r.body = QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact);
    else
        r.body = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact).mid(1).chopped(1);
    return r;
}

FakeResponse FakeResponse::raw(int status, QByteArray body, QByteArray contentType) {
    FakeResponse r;
    r.status = status;
    r.body = std::move(body);
    r.contentType = std::move(contentType);
    return r;
}

FakeResponse FakeResponse::error(int status, const QString& code, const QString& message) {
    return json(QJsonObject{{"error", QJsonObject{{"code", code}, {"message", message}}}}, status);
}

FakeResponse FakeResponse::drop() {
    FakeResponse r;
    r.action = Action::Drop;
    return r;
}

FakeResponse FakeResponse::hang() {
    FakeResponse r;
    r.action = Action::Hang;
    return r;
}

FakeResponse FakeResponse::dropMidBody() {
    // The 2000-character field makes the half that is sent large enough, and Content-Length still
    // announces the full size.
    FakeResponse r = json(QJsonObject{{"data", QJsonObject{{"long", QString(2000, 'x')}}}});
    r.action = Action::DropMidBody;
    return r;
}

FakeServer::FakeServer(QObject* parent) : QObject(parent) {
    connect(&server_, &QTcpServer::newConnection, this, &FakeServer::onConnection);
    // Port 0 lets the system choose a free port; a test cannot run without one, so failure is
    // fatal.
    if (!server_.listen(QHostAddress::LocalHost, 0))
        qFatal("fake server: cannot listen");
}

FakeServer::~FakeServer() {
    // Cuts the socket signals to this server, so the disconnected lambdas do not touch buffers_
    // while the child sockets are torn down.
    for (auto it = buffers_.begin(); it != buffers_.end(); ++it)
        it.key()->disconnect(this);
}

quint16 FakeServer::port() const {
    return server_.serverPort();
}

QString FakeServer::baseUrl() const {
    return QStringLiteral("http://127.0.0.1:%1").arg(port());
}

void FakeServer::on(const QString& method, const QString& path, FakeResponse response) {
    on(method, path, QList<FakeResponse>{std::move(response)});
}

void FakeServer::on(const QString& method, const QString& path, QList<FakeResponse> responses) {
    // Inserting replaces any earlier route for the same key, and its use count starts again at 0.
    routes_.insert(routeKey(method, path), Route{std::move(responses), {}, 0});
}

void FakeServer::on(const QString& method, const QString& path, FakeHandler handler) {
    routes_.insert(routeKey(method, path), Route{{}, std::move(handler), 0});
}

void FakeServer::clearRoutes() {
    routes_.clear();
}

QList<RecordedRequest> FakeServer::requestsTo(const QString& path) const {
    QList<RecordedRequest> out;
    for (const auto& r : requests_)
        if (r.path == path)
            out.append(r);
    return out;
}

// The method is matched case-insensitively and the path exactly.
int FakeServer::count(const QString& method, const QString& path) const {
    int n = 0;
    for (const auto& r : requests_)
        if (r.path == path && r.method.compare(method, Qt::CaseInsensitive) == 0)
            ++n;
    return n;
}

void FakeServer::onConnection() {
    // Drains every pending connection. Each socket becomes a child of the server and gets an empty
    // buffer, which is removed when the socket disconnects.
    while (QTcpSocket* socket = server_.nextPendingConnection()) {
        socket->setParent(this);
        buffers_.insert(socket, {});
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { process(socket); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            buffers_.remove(socket);
            socket->deleteLater();
        });
    }
}

void FakeServer::process(QTcpSocket* socket) {
    QByteArray& buffer = buffers_[socket];
    buffer += socket->readAll();
    if (qEnvironmentVariableIsSet("FAKE_SERVER_DEBUG"))
        qDebug("fake server: %lld bytes buffered", static_cast<long long>(buffer.size()));
    // Loops so that requests pipelined into one read are each handled; it returns whenever the
    // headers or the body are still incomplete.
    for (;;) {
        const qsizetype headerEnd = buffer.indexOf("\r\n\r\n");
        if (headerEnd < 0)
            return;
        const QList<QByteArray> lines = buffer.left(headerEnd).split('\n');
        RecordedRequest req;
        const QList<QByteArray> requestLine = lines.first().trimmed().split(' ');
        // A request line needs at least a method and a target; otherwise the connection is
        // aborted.
        if (requestLine.size() < 2) {
            socket->abort();
            return;
        }
        req.method = QString::fromLatin1(requestLine[0]);
        const QByteArray target = requestLine[1];
        const qsizetype q = target.indexOf('?');
        req.path = QString::fromUtf8(QByteArray::fromPercentEncoding(q < 0 ? target : target.left(q)));
        if (q >= 0) {
            req.rawQuery = QString::fromLatin1(target.mid(q + 1));
            // A pair without "=" gets an empty value; on a repeated key, QMap::insert keeps the
            // last value.
            for (const QByteArray& pair : target.mid(q + 1).split('&')) {
                const qsizetype eq = pair.indexOf('=');
                const QByteArray k = eq < 0 ? pair : pair.left(eq);
                const QByteArray v = eq < 0 ? QByteArray() : pair.mid(eq + 1);
                req.query.insert(QString::fromUtf8(QByteArray::fromPercentEncoding(k)),
                                 QString::fromUtf8(QByteArray::fromPercentEncoding(v)));
            }
        }
        for (int i = 1; i < lines.size(); ++i) {
            // Splitting on '\n' and trimming removes the '\r' of CRLF; lines without a name before
            // the colon are ignored.
            const QByteArray line = lines[i].trimmed();
            const qsizetype colon = line.indexOf(':');
            if (colon > 0)
                req.headers.insert(line.left(colon).trimmed().toLower(), line.mid(colon + 1).trimmed());
        }
        const qsizetype length = req.headers.value("content-length", "0").toLongLong();
        if (buffer.size() < headerEnd + 4 + length)
            return; // wait for the rest of the body
        req.body = buffer.mid(headerEnd + 4, length);
        // Dropping the consumed bytes puts the next pipelined request at the front of the buffer.
        buffer.remove(0, headerEnd + 4 + length);
        if (req.header("content-type").startsWith("multipart/"))
            req.parts = parseMultipart(req.header("content-type"), req.body);

        if (qEnvironmentVariableIsSet("FAKE_SERVER_DEBUG"))
            qDebug("fake server: %s %s", qPrintable(req.method), qPrintable(req.path));
        // The request is recorded and signalled before it is answered, so a handler or listener
        // sees it even if the answer hangs.
        requests_.append(req);
        Q_EMIT requestReceived(req);

        FakeResponse response;
        auto it = routes_.find(routeKey(req.method, req.path));
        if (it == routes_.end()) {
            response = FakeResponse::error(404, "NOT_FOUND", "No route " + req.method + " " + req.path);
        } else if (it->handler) {
            response = it->handler(req);
        } else {
            // The last response repeats: with two responses, the third request uses index 1. An
            // empty list gives index −1, and value() then answers a default 200 with an empty
            // body.
            const int i = std::min<int>(it->used, it->responses.size() - 1);
            response = it->responses.value(i);
            ++it->used;
        }
        const bool keepAlive = req.header("connection").toLower() != "close";
        if (response.delayMs > 0) {
            // The guard skips the delayed answer if the socket has been deleted in the meantime.
            QPointer<QTcpSocket> guard(socket);
            QTimer::singleShot(response.delayMs, this, [this, guard, response, keepAlive] {
                if (guard)
                    answer(guard, response, keepAlive);
            });
        } else {
            answer(socket, response, keepAlive);
        }
        // An abort during answer() runs the disconnected handler, which erases this socket's
        // buffer, so the buffer reference is no longer valid and the loop must stop.
        if (!buffers_.contains(socket))
            return;
    }
}

void FakeServer::answer(QTcpSocket* socket, const FakeResponse& response, bool keepAlive) {
    using A = FakeResponse::Action;
    // Hang writes nothing and leaves the client waiting for its own timeout.
    if (response.action == A::Hang)
        return;
    if (response.action == A::Drop) {
        socket->abort();
        return;
    }
    QByteArray out =
        "HTTP/1.1 " + QByteArray::number(response.status) + " " + reason(response.status) + "\r\n";
    if (!response.contentType.isEmpty())
        out += "Content-Type: " + response.contentType + "\r\n";
    out += "Content-Length: " + QByteArray::number(response.body.size()) + "\r\n";
    for (const auto& [k, v] : response.headers)
        out += k + ": " + v + "\r\n";
    // Any action other than Respond announces that the connection will close.
    out +=
        keepAlive && response.action == A::Respond ? "Connection: keep-alive\r\n" : "Connection: close\r\n";
    out += "\r\n";
    if (response.action == A::DropMidBody) {
        out += response.body.left(response.body.size() / 2);
        socket->write(out);
        socket->flush();
        QPointer<QTcpSocket> guard(socket);
        // The 50 ms wait lets the partial bytes reach the client before the abort resets the
        // connection.
        QTimer::singleShot(50, this, [guard] {
            if (guard)
                guard->abort();
        });
        return;
    }
    out += response.body;
    socket->write(out);
    socket->flush();
    if (!keepAlive)
        socket->disconnectFromHost();
}
