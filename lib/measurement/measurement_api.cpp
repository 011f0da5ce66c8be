/*
 * Sends measurement requests through the shared Api client as coroutines. preview and save post a
 * JSON body with server errors read and a 40-second timeout, revision fetches one module revision,
 * and materials fetches the catalogue lists. An answer that is not a JSON object raises
 * ApiException with a user-facing message, except in materials.
 */
#include "measurement/measurement_api.h"

#include "core/api.h"

#include <chrono>

namespace measurement {

namespace {

using namespace std::chrono_literals;

constexpr std::chrono::milliseconds kMeasureTimeout = 40s;

const QString kBadResponse = QStringLiteral("BAD_RESPONSE");

RequestOptions measureOptions(OrderedJson body) {
    RequestOptions options;
    options.body = std::move(body);
    options.readServerErrors = true;
    options.timeout = kMeasureTimeout;
    return options;
}

} // namespace

const QString HttpMeasurementApi::badResultMessage = QStringLiteral("Hisob javobi noto\u2018g\u2018ri");
const QString HttpMeasurementApi::badRevisionMessage =
    QStringLiteral("Reviziya ma\u2019lumoti noto\u2018g\u2018ri");

HttpMeasurementApi::HttpMeasurementApi(Api& api) : api_(api) {}

QString HttpMeasurementApi::idempotencyKey(const QString& bodyText) {
    // Folds each UTF-16 unit of the body text into a 32-bit hash by xor then multiply, and appends
    // the length in characters, giving "mm-<hex>-<length>". The same body text always yields the
    // same key, so a repeated save carries the same Idempotency-Key.
    quint32 hash = 0x811C9DC5u;
    for (const QChar c : bodyText) {
        hash ^= c.unicode();
        hash *= 0x01000193u;
    }
    return QStringLiteral("mm-") + QString::number(hash, 16) + QLatin1Char('-') +
           QString::number(bodyText.size());
}

QString HttpMeasurementApi::idempotencyKey(const OrderedJson& body) {
    return idempotencyKey(body.toJsonText());
}

QCoro::Task<MeasurementResult> HttpMeasurementApi::preview(OrderedJson body) {
    const QJsonValue answer =
        co_await api_.request(QStringLiteral("POST"), QStringLiteral("/v1/material-measurements/preview"),
                              measureOptions(std::move(body)));
    if (!answer.isObject())
        throw ApiException(kBadResponse, badResultMessage);
    co_return MeasurementResult(answer.toObject());
}

QCoro::Task<MeasurementResult> HttpMeasurementApi::save(OrderedJson body) {
    // The body is copied into the options because it is still needed below to build the key.
    RequestOptions options = measureOptions(body);
    options.headers.insert(QStringLiteral("Idempotency-Key"), idempotencyKey(body));
    const QJsonValue answer =
        co_await api_.request(QStringLiteral("POST"), QStringLiteral("/v1/material-measurements"), options);
    if (!answer.isObject())
        throw ApiException(kBadResponse, badResultMessage);
    const QJsonObject map = answer.toObject();
    const QJsonValue wrapped = map.value(QLatin1String("result"));
    // An answer without a "result" object is taken whole as the result.
    if (!wrapped.isObject())
        co_return MeasurementResult(map);
    QJsonObject result = wrapped.toObject();
    const QJsonValue own = result.value(QLatin1String("measurement_snapshot_id"));
    // A wrapped result whose own snapshot id is missing or null takes the top-level "id" instead.
    if (own.isNull() || own.isUndefined())
        result.insert(QStringLiteral("measurement_snapshot_id"), map.value(QLatin1String("id")));
    co_return MeasurementResult(result);
}

QCoro::Task<ModuleRevision> HttpMeasurementApi::revision(qint64 moduleId, qint64 revisionId) {
    RequestOptions options;
    options.readServerErrors = true;
    const QString path =
        QStringLiteral("/v1/packaging-modules/%1/revisions/%2").arg(moduleId).arg(revisionId);
    const QJsonValue answer = co_await api_.request(QStringLiteral("GET"), path, options);
    if (!answer.isObject())
        throw ApiException(kBadResponse, badRevisionMessage);
    co_return ModuleRevision::fromJson(answer.toObject());
}

QCoro::Task<MaterialsCatalog> HttpMeasurementApi::materials() {
    const QJsonValue answer = co_await api_.request(QStringLiteral("GET"), QStringLiteral("/v1/catalog"));
    // A non-object answer is read as an empty object instead of raising.
    const QJsonObject map = answer.isObject() ? answer.toObject() : QJsonObject();
    co_return MaterialsCatalog{asMapList(map.value(QLatin1String("materials"))),
                               asMapList(map.value(QLatin1String("material_categories")))};
}

} // namespace measurement
