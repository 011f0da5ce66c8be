#pragma once

#include <qcoro/qcorotask.h>

#include <chrono>

class Api;

// Client of the signed-in user's own resources ("/v1/me/...") over the shared REST client.
class HttpMeApi {
public:
    explicit HttpMeApi(Api& api);

    static constexpr std::chrono::milliseconds heartbeatTimeout{15000};

    // Tells the server that the manager is present: POST "/v1/me/heartbeat" with
    // {"app": "korvanta", "active": true}. Raises ApiException on failure.
    QCoro::Task<> heartbeat();

private:
    Api* api_;
};
