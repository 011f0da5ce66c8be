#pragma once

#include "core/api.h"
#include "support/await.h"
#include "support/fake_server.h"

#include <QTest>
#include <qcoro/qcorotask.h>

#include <memory>

// Points the one Api client at a fresh fake server; restores defaults on destruction.
struct ApiFixture {
    ApiFixture();
    ~ApiFixture();
    std::unique_ptr<FakeServer> server;
};

// Runs a task to its end and answers the ApiException it raised (a test failure when none).
template <typename T> ApiException expectApiError(QCoro::Task<T> task) {
    try {
        awaitTask(std::move(task));
    } catch (const ApiException& e) {
        return e;
    }
    QTest::qFail("expected an ApiException", __FILE__, __LINE__);
    return ApiException("NONE", "no error");
}
