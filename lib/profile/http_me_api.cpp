/*
 * Builds the three /v1/me requests on the shared Api client and turns the answers into records.
 * overview and accessEvents send the period as from/to query pairs in ymd form. heartbeat posts a
 * fixed JSON body with its own timeout.
 */
#include "profile/http_me_api.h"

#include "core/api.h"
#include "core/build_info.h"
#include "core/clock.h"
#include "l10n/l10n.h"
#include "profile/me_records.h"

#include <QJsonObject>

HttpMeApi::HttpMeApi(Api& api) : api_(&api) {}

QCoro::Task<MeOverview> HttpMeApi::overview(QDate from, QDate to) {
    Api* api = api_;
    RequestOptions options;
    options.query.append({QStringLiteral("from"), ymd(from)});
    options.query.append({QStringLiteral("to"), ymd(to)});
    const QJsonValue answer =
        co_await api->request(QStringLiteral("GET"), QStringLiteral("/v1/me/overview"), std::move(options));
    if (!answer.isObject())
        throw ApiException(QStringLiteral("BAD_RESPONSE"), l10n::tr(QStringLiteral("prof.badResponse")));
    co_return MeOverview::fromJson(answer.toObject(), from, to);
}

QCoro::Task<AccessEventsPage> HttpMeApi::accessEvents(QDate from, QDate to, int page, int perPage) {
    Api* api = api_;
    QueryParams query;
    query.append({QStringLiteral("from"), ymd(from)});
    query.append({QStringLiteral("to"), ymd(to)});
    query.append({QStringLiteral("page"), page});
    query.append({QStringLiteral("per_page"), perPage});
    // Uses the envelope request so that fromEnvelope can read both the data list and the meta
    // paging block.
    const QJsonObject envelope = co_await api->requestEnvelope(QStringLiteral("/v1/me/access-events"), query);
    co_return AccessEventsPage::fromEnvelope(envelope, page);
}

QCoro::Task<> HttpMeApi::heartbeat() {
    Api* api = api_;
    RequestOptions options;
    options.body = QJsonObject{{"app", QLatin1String(BuildInfo::programName)}, {"active", true}};
    // Bounds this call at 15 s, a quarter of the heartbeat service's default 60 s interval.
    options.timeout = heartbeatTimeout;
    co_await api->request(QStringLiteral("POST"), QStringLiteral("/v1/me/heartbeat"), std::move(options));
}
