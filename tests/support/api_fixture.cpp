/*
 * Builds a fresh fake server and points the shared Api singleton at it with default timeouts, no
 * unauthorized handler and no token; the destructor restores the default base URL and client.
 */
#include "support/api_fixture.h"

#include "core/app_config.h"
#include "support/test_env.h"

ApiFixture::ApiFixture() {
    resetTestEnvironment();
    server = std::make_unique<FakeServer>();
    AppConfig::setApiBase(server->baseUrl());
    Api& api = Api::instance();
    api.resetClient();
    api.setOnUnauthorized({});
    api.setConnectTimeout(Api::defaultConnectTimeout);
    api.setReceiveTimeout(Api::defaultReceiveTimeout);
    awaitTask(api.setToken(std::nullopt));
}

ApiFixture::~ApiFixture() {
    Api& api = Api::instance();
    api.setOnUnauthorized({});
    api.setReceiveTimeout(Api::defaultReceiveTimeout);
    api.resetClient();
    AppConfig::setApiBase(AppConfig::defaultApiBase());
}
