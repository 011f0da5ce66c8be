/*
 * Tests HeartbeatService against a fake HTTP server. Each test builds the service over an
 * HttpMeApi bound to the shared Api instance and drives it through beat, start, stop and dispose.
 * Progress is measured by counting POSTs that reach the heartbeat path. The optional canBeat
 * callback gates whether a beat may be sent. unplug and plugIn repoint the shared client, so the
 * tests can drive the online flag through failed and successful connections.
 */
#include "profile/heartbeat_service.h"

#include "core/api.h"
#include "core/app_config.h"
#include "profile/http_me_api.h"
#include "support/api_fixture.h"

#include <QSignalSpy>
#include <QTest>
#include <QTimer>

namespace {
// Route that every test answers on, and the path beats() counts.
const QString kBeat = QStringLiteral("/v1/me/heartbeat");
}

class HeartbeatServiceTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<ApiFixture> fx;
    FakeServer& server() { return *fx->server; }
    // canBeat defaults to always true; lockedSkipsBeats passes a lambda that reads a local flag by
    // reference, so that flag must outlive the service.
    std::unique_ptr<HeartbeatService> make(std::function<bool()> canBeat = [] { return true; }) {
        return std::make_unique<HeartbeatService>(std::make_shared<HttpMeApi>(Api::instance()),
                                                  std::move(canBeat));
    }
    // Only requests that reached the fake server are counted, so beats sent while unplugged never
    // show up here.
    int beats() const { return fx->server->count("POST", kBeat); }
    // Nothing listens on port 1: every request fails for want of a connection.
    void unplug() {
        AppConfig::setApiBase("http://127.0.0.1:1");
        Api::instance().resetClient();
    }
    void plugIn() {
        AppConfig::setApiBase(fx->server->baseUrl());
        Api::instance().resetClient();
    }

private Q_SLOTS:
    // A fresh fixture per test keeps routes and request counts from leaking between tests.
    void init() { fx = std::make_unique<ApiFixture>(); }
    void cleanup() { fx.reset(); }

    void startBeatsOnceAndRunsEveryMinute() {
        server().on("POST", kBeat, FakeResponse::data(QJsonValue()));
        auto hb = make();
        QVERIFY(hb->online()); // before any answer
        hb->start();
        // The second start must not send a second beat: the count below stays at 1.
        hb->start();
        QTRY_VERIFY(!hb->isBeating());
        QCOMPARE(beats(), 1);
        // The service owns exactly one QTimer child; 60000 ms is one minute between beats.
        const auto timers = hb->findChildren<QTimer*>();
        QCOMPARE(timers.size(), 1);
        QCOMPARE(timers.first()->interval(), 60000);
        QVERIFY(timers.first()->isActive());
        // Emitting timeout directly stands in for one tick without waiting a minute.
        QMetaObject::invokeMethod(timers.first(), "timeout"); // one tick
        QTRY_COMPARE(beats(), 2);
    }

    void aBeatUnderWayDropsTheNext() {
        // The 300 ms delay keeps the first beat unanswered while the second beat() is called.
        server().on("POST", kBeat, FakeResponse::data(QJsonValue()).after(300));
        auto hb = make();
        hb->beat();
        QTRY_COMPARE(beats(), 1);
        hb->beat(); // still waiting for the first answer
        QTRY_VERIFY(!hb->isBeating());
        QCOMPARE(beats(), 1);
    }

    void lockedSkipsBeats() {
        server().on("POST", kBeat, FakeResponse::data({}));
        bool can = false;
        auto hb = make([&can] { return can; });
        hb->start();
        hb->beat();
        // With canBeat false, neither start nor beat sends anything, and isBeating is already
        // false without waiting; online keeps its initial true.
        QVERIFY(!hb->isBeating());
        QCOMPARE(beats(), 0);
        QVERIFY(hb->online());
        can = true; // unlocked
        hb->beat();
        QTRY_VERIFY(!hb->isBeating());
        QCOMPARE(beats(), 1);
    }

    void onlineFollowsTheConnection() {
        // Three answers served in order to the three connected beats below.
        server().on("POST", kBeat,
                    QList<FakeResponse>{FakeResponse::error(500, "E", "down"),
                                        FakeResponse::error(401, "UNAUTHORIZED", "x"),
                                        FakeResponse::data({})});
        auto hb = make();
        QSignalSpy changes(hb.get(), &HeartbeatService::onlineChanged);
        unplug();
        hb->beat();
        QTRY_VERIFY(!hb->isBeating());
        QVERIFY(!hb->online()); // no connection
        plugIn();
        hb->beat();
        QTRY_VERIFY(!hb->isBeating());
        QVERIFY(!hb->online()); // a 500 leaves it as it was
        hb->beat();
        QTRY_VERIFY(!hb->isBeating());
        QVERIFY(!hb->online()); // so does a 401
        hb->beat();
        QTRY_VERIFY(!hb->isBeating());
        QVERIFY(hb->online());
        // Two changes: true to false on the lost connection, then false to true on the final
        // success; the 500 and the 401 emit nothing.
        QCOMPARE(changes.size(), 2);
    }

    void stopLetsTheBeatFinish() {
        auto hb = make();
        unplug();
        hb->beat();
        QTRY_VERIFY(!hb->isBeating());
        QVERIFY(!hb->online());
        plugIn();
        // Registered after the unplugged beat; the 100 ms delay keeps the next beat in flight
        // while stop() is called.
        server().on("POST", kBeat, FakeResponse::data({}).after(100));
        hb->start();
        // start() beats at once, so isBeating is true without waiting.
        QVERIFY(hb->isBeating());
        hb->stop();
        QVERIFY(!hb->isRunning());
        QTRY_VERIFY(!hb->isBeating());
        QVERIFY(hb->online()); // the beat under way still counted
        hb->start();           // beats at once again
        QVERIFY(hb->isRunning());
        // The unplugged beat never reached the server, so 2 is the beat that finished after stop()
        // plus the one from the restart.
        QTRY_COMPARE(beats(), 2);
    }

    void disposeSilencesALateAnswer() {
        auto hb = make();
        unplug();
        QSignalSpy changes(hb.get(), &HeartbeatService::onlineChanged);
        hb->start();
        // dispose() comes while the unplugged beat is still in flight; its failure must neither
        // clear online nor emit, and a later start() leaves the service stopped.
        hb->dispose();
        QVERIFY(!hb->isRunning());
        QTRY_VERIFY(!hb->isBeating());
        QVERIFY(hb->online());
        QCOMPARE(changes.size(), 0);
        hb->start();
        QVERIFY(!hb->isRunning());
    }
};

QTEST_GUILESS_MAIN(HeartbeatServiceTest)
#include "heartbeat_service_test.moc"
