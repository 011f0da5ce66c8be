#pragma once

#include <QByteArray>
#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTcpServer>

#include <functional>

// One part of a multipart/form-data body.
struct RecordedPart {
    QString name;
    QString fileName; // empty for plain fields
    QString contentType;
    QByteArray data;
};

// One request as the fake server saw it.
struct RecordedRequest {
    QString method;
    QString path;                          // without the query
    QString rawQuery;                      // as sent, still percent-encoded
    QMap<QString, QString> query;          // decoded
    QHash<QByteArray, QByteArray> headers; // lower-case names
    QByteArray body;
    QList<RecordedPart> parts;

    bool hasHeader(const QByteArray& name) const { return headers.contains(name.toLower()); }
    QByteArray header(const QByteArray& name) const { return headers.value(name.toLower()); }
    QJsonValue json() const;
    const RecordedPart* part(const QString& name) const;
};

// A scripted answer.
struct FakeResponse {
    enum class Action {
        Respond,     // send status, headers and body
        Drop,        // close the connection without answering
        Hang,        // never answer
        DropMidBody, // send headers announcing the body, then half of it, then close
    };
    int status = 200;
    QByteArray body;
    QByteArray contentType = "application/json";
    QList<QPair<QByteArray, QByteArray>> headers;
    int delayMs = 0;
    Action action = Action::Respond;

    static FakeResponse json(const QJsonValue& value, int status = 200);
    static FakeResponse raw(int status, QByteArray body, QByteArray contentType = "text/plain");
    static FakeResponse data(const QJsonValue& payload) { return json(QJsonObject{{"data", payload}}); }
    static FakeResponse error(int status, const QString& code, const QString& message);
    static FakeResponse drop();
    static FakeResponse hang();
    FakeResponse& after(int ms) {
        delayMs = ms;
        return *this;
    }
    static FakeResponse dropMidBody();
};

using FakeHandler = std::function<FakeResponse(const RecordedRequest&)>;

// A small HTTP/1.1 server on 127.0.0.1 (port chosen by the system) for tests of server calls:
// routes by method and path, records every request, answers as scripted.
class FakeServer : public QObject {
    Q_OBJECT
public:
    explicit FakeServer(QObject* parent = nullptr);
    ~FakeServer() override;

    quint16 port() const;
    QString baseUrl() const; // "http://127.0.0.1:<port>"

    // Answers of a route are used in order; the last one repeats.
    void on(const QString& method, const QString& path, FakeResponse response);
    void on(const QString& method, const QString& path, QList<FakeResponse> responses);
    void on(const QString& method, const QString& path, FakeHandler handler);
    void clearRoutes();

    const QList<RecordedRequest>& requests() const { return requests_; }
    QList<RecordedRequest> requestsTo(const QString& path) const;
    int count(const QString& method, const QString& path) const;
    void clearRequests() { requests_.clear(); }

    // Unrouted requests answer 404 with an error envelope.

Q_SIGNALS:
    void requestReceived(const RecordedRequest& request);

private:
    struct Route {
        QList<FakeResponse> responses;
        FakeHandler handler;
        int used = 0;
    };
    void onConnection();
    void process(QTcpSocket* socket);
    void answer(QTcpSocket* socket, const FakeResponse& response, bool keepAlive);

    QTcpServer server_;
    QHash<QString, Route> routes_;
    QList<RecordedRequest> requests_;
    QHash<QTcpSocket*, QByteArray> buffers_;
};
