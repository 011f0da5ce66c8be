/*
 * HTTP client for the server API. Api is a process-wide singleton whose QNetworkAccessManager is
 * created on first use. send builds the URL from the configured base, the path and the query. It
 * merges standard headers, including the bearer token when set, with the caller's headers, sends
 * one of four body forms under a watchdog, and returns a Raw holding either a failure kind or a
 * status and body. request, requestEnvelope and requestBytes build on send: they turn failures
 * into ApiException with localized text, unwrap or keep the JSON envelope, and call the
 * unauthorized hook on 401. setToken and loadToken keep the token in memory and in the secret
 * store.
 */
#include "core/api.h"

#include "core/app_config.h"
#include "core/build_info.h"
#include "l10n/l10n.h"
#include "platform/prefs.h"
#include "platform/secret_store.h"

#include <QFile>
#include <QHttpMultiPart>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QTimer>
#include <QUrl>
#include <qcoro/qcorosignal.h>

namespace {

// The same key names the token in the secret store and the old entry in Prefs.
const QString kTokenKey = QStringLiteral("token");

// Doubles take their shortest form, so 24.0 gives "24"; bools give "true" or "false"; anything
// else uses QVariant::toString, so a qint64 page 2 gives "2".
QString queryValueText(const QVariant& v) {
    switch (v.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
        return QString::number(v.toDouble(), 'g', QLocale::FloatingPointShortest);
    case QMetaType::Bool:
        return v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    default:
        return v.toString();
    }
}

bool isTransportError(QNetworkReply::NetworkError e) {
    const int code = static_cast<int>(e);
    // 1..199: connection and proxy failures; unknown protocol and broken protocol exchanges.
    // Every other NetworkError describes an HTTP status (400 is "invalid operation"), which the
    // status rule decides on its own.
    return (code >= 1 && code <= 199) || e == QNetworkReply::ProtocolUnknownError ||
           e == QNetworkReply::ProtocolFailure;
}

// Text fields come first, then files. Double quotes in file names become underscores, so the
// quoted filename in the header stays intact.
std::unique_ptr<QHttpMultiPart> buildMultipart(const MultipartBody& body) {
    auto multi = std::make_unique<QHttpMultiPart>(QHttpMultiPart::FormDataType);
    for (const auto& [name, value] : body.fields) {
        QHttpPart part;
        part.setHeader(QNetworkRequest::ContentDispositionHeader,
                       QStringLiteral("form-data; name=\"%1\"").arg(name));
        part.setBody(value.toUtf8());
        multi->append(part);
    }
    for (const MultipartFile& file : body.files) {
        QHttpPart part;
        QString fileName = file.fileName;
        fileName.replace('"', '_');
        part.setHeader(QNetworkRequest::ContentDispositionHeader,
                       QStringLiteral("form-data; name=\"%1\"; filename=\"%2\"").arg(file.field, fileName));
        part.setHeader(QNetworkRequest::ContentTypeHeader, file.contentType);
        // In-memory data is used when present or when there is no path; otherwise the file is
        // opened and streamed. The QFile is parented to the multipart object, so it is freed with
        // it.
        if (!file.data.isEmpty() || file.path.isEmpty()) {
            part.setBody(file.data);
        } else {
            auto* device = new QFile(file.path, multi.get());
            // A file that cannot be opened is reported like a lost connection.
            if (!device->open(QIODevice::ReadOnly))
                throw ApiException(QStringLiteral("NETWORK"), l10n::tr("api.offline"));
            part.setBodyDevice(device);
        }
        multi->append(part);
    }
    return multi;
}

// `path` under `base` (absolute addresses pass unchanged).
QString joinBase(QString base, const QString& path) {
    if (path.startsWith(QLatin1String("http://")) || path.startsWith(QLatin1String("https://")))
        return path;
    while (base.endsWith('/'))
        base.chop(1);
    if (path.isEmpty())
        return base;
    return path.startsWith('/') ? base + path : base + "/" + path;
}

} // namespace

// A blank body gives null and an object or array is returned as parsed. A top-level scalar is read
// by wrapping it in brackets. Anything that is not JSON, such as an HTML error page, comes back as
// its UTF-8 text.
QJsonValue decodeBody(const QByteArray& body) {
    if (body.trimmed().isEmpty())
        return QJsonValue(QJsonValue::Null);
    QJsonParseError err{};
    const QJsonDocument doc = QJsonDocument::fromJson(body, &err);
    if (err.error == QJsonParseError::NoError) {
        if (doc.isObject())
            return doc.object();
        if (doc.isArray())
            return doc.array();
    }
    // A JSON scalar at the top level ("text", 42, true, null).
    const QJsonDocument wrapped = QJsonDocument::fromJson("[" + body + "]", &err);
    if (err.error == QJsonParseError::NoError && wrapped.isArray() && wrapped.array().size() == 1)
        return wrapped.array().first();
    return QJsonValue(QString::fromUtf8(body));
}

Api& Api::instance() {
    // Created on first call and never deleted, so it lives until the process exits.
    static Api* api = new Api();
    return *api;
}

Api::Api() = default;

// clientBase_ is read only when the manager is created, so a changed API base takes effect only
// after resetClient.
QNetworkAccessManager* Api::client() {
    if (!client_) {
        client_ = new QNetworkAccessManager(this);
        client_->setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
        clientBase_ = AppConfig::apiBase();
    }
    return client_;
}

// The old manager is deleted later rather than at once; the next client() call creates a new one
// and rereads the base.
void Api::resetClient() {
    if (client_)
        client_->deleteLater();
    client_ = nullptr;
}

// Uses the current configured base, not the one captured by client().
QString Api::resolve(const QString& path) {
    return joinBase(AppConfig::apiBase(), path);
}

// Keys and values are both percent-encoded and kept in order: {page: 2, search: "a b"} gives
// "page=2&search=a%20b".
QString Api::encodeQuery(const QueryParams& query) {
    QStringList parts;
    for (const auto& [key, value] : query) {
        parts.append(QString::fromLatin1(QUrl::toPercentEncoding(key)) + "=" +
                     QString::fromLatin1(QUrl::toPercentEncoding(queryValueText(value))));
    }
    return parts.join('&');
}

QCoro::Task<Api::Raw> Api::send(QString method, QString path, QMap<QString, QString> headers,
                                RequestBody body, QueryParams query, int maxStatus,
                                std::optional<std::chrono::milliseconds> timeout) {
    QNetworkAccessManager* nam = client();
    const QString address = joinBase(clientBase_, path);
    QUrl url(address);
    if (!query.isEmpty()) {
        const QString encoded = encodeQuery(query);
        // A query already present in the path is kept, and the encoded one is appended after "&".
        url.setQuery(url.hasQuery() ? url.query(QUrl::FullyEncoded) + "&" + encoded : encoded,
                     QUrl::StrictMode);
    }

    QNetworkRequest req(url);
    // Standard headers first, then the caller's own, which replace those of the same name.
    QList<QPair<QString, QString>> all;
    if (hasToken())
        all.append({QStringLiteral("Authorization"), QStringLiteral("Bearer ") + *token_});
    all.append({QStringLiteral("Accept"), QStringLiteral("application/json")});
    all.append({QStringLiteral("X-App-Version"), AppConfig::appVersionHeader()});
    // A fixed User-Agent naming the program, so that the account's session list recognises it.
    all.append({QStringLiteral("User-Agent"),
                QStringLiteral("%1/%2 (build %3)")
                    .arg(QLatin1String(BuildInfo::programName), QLatin1String(BuildInfo::version))
                    .arg(BuildInfo::build)});
    // A caller header removes any standard header of the same name, compared case-insensitively,
    // so "accept" replaces "Accept".
    for (auto it = headers.cbegin(); it != headers.cend(); ++it) {
        all.erase(std::remove_if(
                      all.begin(), all.end(),
                      [&](const auto& h) { return h.first.compare(it.key(), Qt::CaseInsensitive) == 0; }),
                  all.end());
        all.append({it.key(), it.value()});
    }
    for (const auto& [name, value] : all)
        req.setRawHeader(name.toUtf8(), value.toUtf8());
    req.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);

    QNetworkReply* reply = nullptr;
    // Objects and arrays are sent compact. A scalar is serialized inside a one-element array with
    // the brackets cut off, so the text x is sent as "x" in quotes. Content-Type is set only when
    // the caller gave none.
    if (const auto* json = std::get_if<QJsonValue>(&body)) {
        QByteArray bytes;
        if (json->isObject())
            bytes = QJsonDocument(json->toObject()).toJson(QJsonDocument::Compact);
        else if (json->isArray())
            bytes = QJsonDocument(json->toArray()).toJson(QJsonDocument::Compact);
        else
            bytes = QJsonDocument(QJsonArray{*json}).toJson(QJsonDocument::Compact).mid(1).chopped(1);
        if (!req.hasRawHeader("Content-Type"))
            req.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
        reply = nam->sendCustomRequest(req, method.toUtf8(), bytes);
    } else if (const auto* ordered = std::get_if<OrderedJson>(&body)) {
        if (!req.hasRawHeader("Content-Type"))
            req.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
        reply = nam->sendCustomRequest(req, method.toUtf8(), ordered->toJson());
    } else if (const auto* multi = std::get_if<MultipartBody>(&body)) {
        std::unique_ptr<QHttpMultiPart> parts = buildMultipart(*multi);
        reply = nam->sendCustomRequest(req, method.toUtf8(), parts.get());
        // Ownership passes to the reply only after sending, so the multipart data lives as long as
        // the reply does.
        parts.release()->setParent(reply);
    } else {
        reply = nam->sendCustomRequest(req, method.toUtf8());
    }

    // Watchdog: first the connect time-out until the request has gone out, then an inactivity
    // time-out (send and receive) that restarts whenever bytes move.
    QTimer watchdog;
    watchdog.setSingleShot(true);
    bool timedOut = false;
    const auto transferTimeout = timeout.value_or(receiveTimeout_);
    // Each sign of progress restarts the single-shot timer with the transfer time-out, which
    // replaces the connect time-out started below.
    auto progress = [&] { watchdog.start(transferTimeout); };
    // Aborting finishes the reply, which resumes the await below; the flag tells this time-out
    // apart from other aborts.
    QObject::connect(&watchdog, &QTimer::timeout, reply, [&timedOut, reply] {
        timedOut = true;
        reply->abort();
    });
    QObject::connect(reply, &QNetworkReply::requestSent, &watchdog, progress);
    QObject::connect(reply, &QNetworkReply::uploadProgress, &watchdog, progress);
    QObject::connect(reply, &QNetworkReply::downloadProgress, &watchdog, progress);
    QObject::connect(reply, &QNetworkReply::metaDataChanged, &watchdog, progress);
    watchdog.start(connectTimeout_);

    // A reply that has already finished is not awaited, since its finished signal has already been
    // emitted.
    if (!reply->isFinished())
        co_await qCoro(reply, &QNetworkReply::finished);
    watchdog.stop();

    Raw raw;
    const QVariant statusAttr = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    const QNetworkReply::NetworkError error = reply->error();
    raw.body = reply->readAll();
    // A connection that closed before the announced body had arrived is a transport failure,
    // even when the HTTP stack reports the short body as complete.
    bool truncated = false;
    const QByteArray announced = reply->rawHeader("Content-Length");
    const QByteArray encoding = reply->rawHeader("Content-Encoding").trimmed().toLower();
    // Checked only for uncompressed bodies, because a decoded compressed body's length differs
    // from the announced one; HEAD answers carry no body.
    if (!announced.isEmpty() && (encoding.isEmpty() || encoding == "identity")) {
        bool ok = false;
        const qint64 expected = announced.trimmed().toLongLong(&ok);
        truncated = ok && raw.body.size() < expected && method != QLatin1String("HEAD");
    }
    reply->deleteLater();

    // The watchdog's time-out and Qt's own TimeoutError are both reported as Failure::Timeout.
    if (timedOut) {
        raw.failure = Failure::Timeout;
        co_return raw;
    }
    if (error == QNetworkReply::TimeoutError) {
        raw.failure = Failure::Timeout;
        co_return raw;
    }
    if (isTransportError(error) || !statusAttr.isValid() || truncated) {
        raw.failure = Failure::Other;
        co_return raw;
    }
    const int status = statusAttr.toInt();
    // A status above maxStatus is a failure without a status: with 499, a 503 is reported as
    // Other.
    if (status > maxStatus) {
        raw.failure = Failure::Other;
        co_return raw;
    }
    raw.status = status;
    co_return raw;
}

// Skipped for the login path and when the caller asks. The hook is copied before the call, so
// replacing onUnauthorized_ inside the hook does not affect the call in progress.
void Api::unauthorized(const QString& path, bool skipHook) {
    if (skipHook || path.contains(QLatin1String("/auth/login")))
        return;
    if (onUnauthorized_) {
        auto hook = onUnauthorized_;
        hook();
    }
}

QCoro::Task<QJsonValue> Api::request(QString method, QString path, RequestOptions options) {
    // With readServerErrors, 5xx bodies are decoded into ApiException; otherwise a 5xx is reported
    // as offline.
    const int maxStatus = options.readServerErrors ? 599 : 499;
    const Raw raw =
        co_await send(method, path, options.headers, options.body, options.query, maxStatus, options.timeout);
    if (raw.failure != Failure::None) {
        throw ApiException(QStringLiteral("NETWORK"),
                           l10n::tr(raw.failure == Failure::Timeout ? "api.timeout" : "api.offline"));
    }
    const QJsonValue body = decodeBody(raw.body);
    // A status is always set when there is no failure.
    const int status = *raw.status;
    if (status >= 200 && status <= 299) {
        // A 2xx object with a "data" member yields only that member; any other 2xx body is
        // returned whole.
        if (body.isObject() && body.toObject().contains(QLatin1String("data")))
            co_return body.toObject().value(QLatin1String("data"));
        co_return body;
    }
    if (status == 401)
        unauthorized(path, options.skipUnauthorizedHook);
    throw ApiException::fromEnvelope(body, status);
}

// Always a GET that accepts statuses up to 499, and every failure, time-outs included, is reported
// as offline. Only a 2xx object body is returned; any other body or status goes to
// ApiException::fromEnvelope.
QCoro::Task<QJsonObject> Api::requestEnvelope(QString path, QueryParams query) {
    const Raw raw = co_await send(QStringLiteral("GET"), path, {}, {}, query, 499, std::nullopt);
    if (raw.failure != Failure::None)
        throw ApiException(QStringLiteral("NETWORK"), l10n::tr("api.offline"));
    const QJsonValue body = decodeBody(raw.body);
    const int status = *raw.status;
    if (status >= 200 && status <= 299 && body.isObject())
        co_return body.toObject();
    if (status == 401)
        unauthorized(path, false);
    throw ApiException::fromEnvelope(body, status);
}

QCoro::Task<QByteArray> Api::requestBytes(QString path, std::optional<std::chrono::milliseconds> timeout) {
    QMap<QString, QString> headers{{QStringLiteral("Accept"), QStringLiteral("application/pdf, image/*")}};
    // 5xx answers are read, so their bodies can explain the error.
    const Raw raw = co_await send(QStringLiteral("GET"), path, headers, {}, {}, 599, timeout);
    if (raw.failure != Failure::None) {
        throw ApiException(QStringLiteral("NETWORK"),
                           l10n::tr(raw.failure == Failure::Timeout ? "api.timeout" : "api.offline"));
    }
    const int status = *raw.status;
    if (status >= 200 && status <= 299)
        co_return raw.body;
    if (status == 401)
        unauthorized(path, false);
    QJsonParseError err{};
    const QJsonDocument doc = QJsonDocument::fromJson(raw.body, &err);
    // A JSON object error body uses the server's envelope. Any other body gives an "HTTP_" code
    // with the status, for example "HTTP_404", and a message chosen by whether the status is below
    // 500.
    if (err.error == QJsonParseError::NoError && doc.isObject())
        throw ApiException::fromEnvelope(doc.object(), status);
    const QString code = QString::number(status);
    throw ApiException(QStringLiteral("HTTP_") + code,
                       status < 500 ? l10n::tr("api.fileFailed", {{"code", code}})
                                    : l10n::tr("api.server5xx", {{"code", code}}),
                       status);
}

QCoro::Task<> Api::setToken(std::optional<QString> token) {
    // The token is set in memory before the store is written, so requests sent while the write is
    // pending already use it.
    token_ = token;
    // The token lives in the credential store only; a clear-text copy from older builds is removed.
    Prefs::instance().remove(kTokenKey);
    if (token)
        co_await SecretStore::instance().write(kTokenKey, *token);
    else
        co_await SecretStore::instance().remove(kTokenKey);
}

QCoro::Task<> Api::loadToken() {
    // Replaces the in-memory token with whatever the secret store returns for the key.
    token_ = co_await SecretStore::instance().read(kTokenKey);
}
