#pragma once

#include <QDate>
#include <qcoro/qcorotask.h>

#include <chrono>

class Api;
struct AccessEventsPage;
struct MeOverview;

// Client of the signed-in user's own resources ("/v1/me/...") over the shared REST client.
class HttpMeApi {
public:
    explicit HttpMeApi(Api& api);

    static constexpr std::chrono::milliseconds heartbeatTimeout{15000};

    // The dashboard figures of a period (both days inclusive). Raises ApiException, "BAD_RESPONSE"
    // when the answer is not an object.
    QCoro::Task<MeOverview> overview(QDate from, QDate to);
    // One page (from 1) of the building access log of a period.
    QCoro::Task<AccessEventsPage> accessEvents(QDate from, QDate to, int page, int perPage);
    // Tells the server that the manager is present: POST "/v1/me/heartbeat" with
    // {"app": "korvanta", "active": true}. Raises ApiException on failure.
    QCoro::Task<> heartbeat();

private:
    Api* api_;
};
