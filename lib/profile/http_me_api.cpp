#include "profile/http_me_api.h"

#include "core/api.h"
#include "core/build_info.h"

#include <QJsonObject>

HttpMeApi::HttpMeApi(Api& api) : api_(&api) {}

QCoro::Task<> HttpMeApi::heartbeat() {
    Api* api = api_;
    RequestOptions options;
    options.body = QJsonObject{{"app", QLatin1String(BuildInfo::programName)}, {"active", true}};
    options.timeout = heartbeatTimeout;
    co_await api->request(QStringLiteral("POST"), QStringLiteral("/v1/me/heartbeat"), std::move(options));
}
