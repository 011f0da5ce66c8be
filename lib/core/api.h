#pragma once

#include "core/api_exception.h"
#include "core/ordered_json.h"

#include <QByteArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPair>
#include <QString>
#include <QVariant>
#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>
#include <optional>
#include <variant>

class QNetworkAccessManager;

// One file of a multipart form: its bytes, or a local file read when the request is sent.
struct MultipartFile {
    QString field;
    QString fileName; // base name only; never a local path
    QString contentType = QStringLiteral("application/octet-stream");
    QByteArray data;
    QString path; // used when data is empty
};

struct MultipartBody {
    QList<QPair<QString, QString>> fields;
    QList<MultipartFile> files;
};

using QueryParams = QList<QPair<QString, QVariant>>;
// An OrderedJson body is sent as written, its object members in insertion order.
using RequestBody = std::variant<std::monostate, QJsonValue, MultipartBody, OrderedJson>;

struct RequestOptions {
    RequestBody body;
    QMap<QString, QString> headers;
    QueryParams query;
    // Statuses up to 599 pass, so the server's error envelope of a 5xx answer is read.
    bool readServerErrors = false;
    // Send and receive time-out of this call; the connect time-out is unchanged.
    std::optional<std::chrono::milliseconds> timeout;
    // Keeps the session-expiry hook out of this one call (its caller handles a 401 itself).
    bool skipUnauthorizedHook = false;
};

// The one REST client of the process: token, standard headers, time-outs, envelopes and errors.
class Api : public QObject {
    Q_OBJECT
public:
    static Api& instance();

    // Answers the "data" member of a JSON object body when it has one, else the body
    // (object, list, text, or null when there is none).
    QCoro::Task<QJsonValue> request(QString method, QString path, RequestOptions options = {});
    // A GET answering the whole JSON object (paged lists with their meta data).
    QCoro::Task<QJsonObject> requestEnvelope(QString path, QueryParams query = {});
    // A GET answering the body as bytes (PDF files and images).
    QCoro::Task<QByteArray> requestBytes(QString path, std::optional<std::chrono::milliseconds> timeout = {});

    QCoro::Task<> setToken(std::optional<QString> token);
    QCoro::Task<> loadToken();
    bool hasToken() const { return token_ && !token_->isEmpty(); }
    std::optional<QString> token() const { return token_; }

    // The process-wide session-expiry hook, run (without waiting) on a 401 to any path but sign-in.
    void setOnUnauthorized(std::function<void()> hook) { onUnauthorized_ = std::move(hook); }
    const std::function<void()>& onUnauthorized() const { return onUnauthorized_; }

    // The full address of a path relative to the base address (absolute addresses pass unchanged).
    static QString resolve(const QString& path);
    // "a=1&b=x%2By": every key and value percent-encoded in full.
    static QString encodeQuery(const QueryParams& query);

    static constexpr std::chrono::milliseconds defaultConnectTimeout{12000};
    static constexpr std::chrono::milliseconds defaultReceiveTimeout{30000};
    void setConnectTimeout(std::chrono::milliseconds t) { connectTimeout_ = t; }
    void setReceiveTimeout(std::chrono::milliseconds t) { receiveTimeout_ = t; }

    // Drops the HTTP client so that the next request builds a new one (on the current base address).
    void resetClient();

private:
    Api();

    enum class Failure { None, Timeout, Other };
    struct Raw {
        Failure failure = Failure::None;
        std::optional<int> status;
        QByteArray body;
    };
    QCoro::Task<Raw> send(QString method, QString path, QMap<QString, QString> headers, RequestBody body,
                          QueryParams query, int maxStatus, std::optional<std::chrono::milliseconds> timeout);
    QNetworkAccessManager* client();
    void unauthorized(const QString& path, bool skipHook);

    std::optional<QString> token_;
    std::function<void()> onUnauthorized_;
    QNetworkAccessManager* client_ = nullptr;
    QString clientBase_;
    std::chrono::milliseconds connectTimeout_ = defaultConnectTimeout;
    std::chrono::milliseconds receiveTimeout_ = defaultReceiveTimeout;
};

// Parses an answer body: JSON (scalars included) when it is JSON, else the text; null when empty.
QJsonValue decodeBody(const QByteArray& body);
