/*
 * Tests shell services against a fake HTTP server held by an ApiFixture: the heartbeat service,
 * the alert-call and meeting-invitation watcher singletons, and the page Navigator. Before each
 * test, init() builds a fresh fixture and sets the token "tok". After each test, cleanup() stops
 * both watchers and lifts the alert suspension, because those singletons outlive any one test.
 * Heartbeat tests build their own service through makeHeartbeat. Its gating callback reads
 * allowBeat, so a test can flip that field to block beats. The number of POST requests the fake
 * server recorded on the heartbeat path is the measure of what was sent.
 */
#include "core/api.h"
#include "meetings/alert_call_watcher.h"
#include "meetings/meeting_invite_watcher.h"
#include "profile/heartbeat_service.h"
#include "profile/http_me_api.h"
#include "support/api_fixture.h"
#include "ui/navigator.h"

#include <QCoreApplication>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>

// Registers FakeResponse as a metatype so QFETCH can carry it as a column in
// onlineStateFollowsTheAnswers_data.
Q_DECLARE_METATYPE(FakeResponse)

namespace {
// The same constant is used to stub the route and to count requests, so the route answered and the
// route counted cannot drift apart.
const QString kBeat = QStringLiteral("/v1/me/heartbeat");

// deleteLater() only posts deletion, so DeferredDelete events are sent explicitly here. That way
// the QPointer checks in navigatorReplacesAndPops see pages the navigator discarded, and
// processEvents then runs anything else still pending.
void flushDeletes() {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}
} // namespace

class ServicesTest : public QObject {
    Q_OBJECT

    std::unique_ptr<ApiFixture> api;
    // The gating callback reads this at each beat. init() sets it back to true so a test that
    // cleared it cannot affect the next one.
    bool allowBeat = true;

    std::unique_ptr<HeartbeatService>
    makeHeartbeat(std::chrono::milliseconds interval = HeartbeatService::defaultInterval) {
        return std::make_unique<HeartbeatService>(
            std::make_shared<HttpMeApi>(Api::instance()), [this] { return allowBeat; }, interval);
    }
    // Counts requests the server recorded rather than answers, so a beat whose answer hangs or
    // drops still counts once it reached the server.
    int beats() const { return api->server->count("POST", kBeat); }

private Q_SLOTS:
    void init() {
        // A fresh fixture means a new fake server with an empty request log, so beat counts start
        // at zero in every test.
        api = std::make_unique<ApiFixture>();
        allowBeat = true;
        // Waited on synchronously so the very first beat already carries the bearer header checked
        // in startBeatsAtOnceWithTheDocumentedBody.
        QCoro::waitFor(Api::instance().setToken(QStringLiteral("tok")));
    }
    void cleanup() {
        // Singleton state survives between test functions, so both watchers are stopped and the
        // suspension cleared before the next test runs.
        MeetingInviteWatcher::instance().stop();
        AlertCallWatcher::instance().stop();
        AlertCallWatcher::instance().setSuspended(false);
        api.reset();
    }

    // ---- heartbeat ----

    void startBeatsAtOnceWithTheDocumentedBody() {
        api->server->on("POST", kBeat, FakeResponse::data(QJsonObject{}));
        // Default interval, so within this test only the immediate beat from start() is expected.
        auto hb = makeHeartbeat();
        QVERIFY(hb->online());
        hb->start();
        QVERIFY(hb->isRunning());
        QTRY_COMPARE(beats(), 1);
        const RecordedRequest request = api->server->requestsTo(kBeat).first();
        QCOMPARE(request.json(), QJsonValue(QJsonObject{{"app", "korvanta"}, {"active", true}}));
        QCOMPARE(request.header("authorization"), QByteArray("Bearer tok"));
        // Waits until the first request has finished, so the following start() is skipped only
        // because the service is already running, not because a beat is in flight.
        QTRY_VERIFY(!hb->isBeating());
        hb->start(); // already running: no second immediate beat
        QTest::qWait(50);
        QCOMPARE(beats(), 1);
    }

    void periodicBeatsFollowTheInterval() {
        api->server->on("POST", kBeat, FakeResponse::data(QJsonObject{}));
        // A 40 ms interval means at least three beats arrive within about 80 ms: one at once and
        // then one per tick.
        auto hb = makeHeartbeat(std::chrono::milliseconds(40));
        hb->start();
        QTRY_VERIFY(beats() >= 3);
        hb->stop();
        QVERIFY(!hb->isRunning());
        // Waits longer than one interval so a beat already under way at stop() is counted before
        // the snapshot is taken.
        QTest::qWait(60);
        const int stopped = beats();
        // 150 ms spans almost four intervals, so a timer still running would add beats.
        QTest::qWait(150);
        QCOMPARE(beats(), stopped);
        hb->start(); // a later start begins again, with a beat at once
        QTRY_VERIFY(beats() > stopped);
    }

    void beatRuleAndBeatInFlightSkip() {
        // The answer never comes, so once a beat is sent it stays in flight for the rest of the
        // test.
        api->server->on("POST", kBeat, FakeResponse::hang());
        auto hb = makeHeartbeat();
        // With the gating callback returning false, beat() sends nothing.
        allowBeat = false;
        hb->beat();
        QTest::qWait(50);
        QCOMPARE(beats(), 0);
        allowBeat = true;
        hb->beat();
        QTRY_COMPARE(beats(), 1);
        QVERIFY(hb->isBeating());
        hb->beat(); // one beat at a time
        QTest::qWait(50);
        QCOMPARE(beats(), 1);
    }

    // Columns: the server's answer, the online state before the beat, and the state expected after
    // it. Example: the "5xx goes offline" row starts online and receives a 503, so online() turns
    // false and onlineChanged fires once.
    void onlineStateFollowsTheAnswers_data() {
        QTest::addColumn<FakeResponse>("answer");
        QTest::addColumn<bool>("startOnline");
        QTest::addColumn<bool>("online");
        QTest::newRow("network failure goes offline") << FakeResponse::drop() << true << false;
        QTest::newRow("success comes back online") << FakeResponse::data(QJsonObject{}) << false << true;
        QTest::newRow("4xx leaves offline") << FakeResponse::error(422, "X", "bad") << false << false;
        // Without reading server errors a 5xx answer counts as no connection.
        QTest::newRow("5xx goes offline") << FakeResponse::error(503, "X", "boom") << true << false;
        QTest::newRow("4xx leaves online") << FakeResponse::error(404, "NOT_FOUND", "gone") << true << true;
        QTest::newRow("401 leaves it unchanged")
            << FakeResponse::error(401, "UNAUTHORIZED", "no") << true << true;
    }
    void onlineStateFollowsTheAnswers() {
        QFETCH(FakeResponse, answer);
        QFETCH(bool, startOnline);
        QFETCH(bool, online);
        auto hb = makeHeartbeat();
        // To start offline, a dropped connection is answered first. Waiting for !isBeating keeps
        // the next beat from being skipped as already in flight.
        if (!startOnline) {
            api->server->on("POST", kBeat, FakeResponse::drop());
            hb->beat();
            QTRY_VERIFY(!hb->online());
            QTRY_VERIFY(!hb->isBeating());
        }
        api->server->on("POST", kBeat, answer);
        // The spy is attached after the offline setup, so it counts only changes caused by the
        // row's answer.
        QSignalSpy changes(hb.get(), &HeartbeatService::onlineChanged);
        const int before = beats();
        hb->beat();
        QTRY_VERIFY(beats() > before); // a dropped connection may be retried once by the client
        QTRY_VERIFY(!hb->isBeating());
        QCOMPARE(hb->online(), online);
        // The signal fires only on a real change: rows whose start state equals the expected state
        // expect no emission.
        QCOMPARE(changes.size(), startOnline == online ? 0 : 1);
    }

    void anAnswerAfterDisposalIsDropped() {
        // The answer is delayed 80 ms so the service can be destroyed while its request is still
        // pending.
        api->server->on("POST", kBeat, FakeResponse::drop().after(80));
        auto hb = makeHeartbeat();
        QPointer<HeartbeatService> alive = hb.get();
        hb->beat();
        QTRY_COMPARE(beats(), 1);
        hb.reset(); // the page went away while the beat was on its way
        // Waits well past the delayed answer so that any handling of it happens within this test.
        QTest::qWait(200);
        // QPointer confirms that reset() really destroyed the service.
        QVERIFY(!alive);
    }

    // ---- alert-call watcher ----

    void alertWatcherPollsUnlessSuspended() {
        AlertCallWatcher& w = AlertCallWatcher::instance();
        QSignalSpy polls(&w, &AlertCallWatcher::polled);
        w.start();
        QVERIFY(w.isRunning());
        // start() polls synchronously: polled is already counted without any event loop turn.
        QCOMPARE(polls.size(), 1);
        w.start(); // already running
        QCOMPARE(polls.size(), 1);

        w.setSuspended(true);
        // While suspended, an explicit poll() does not emit polled.
        w.poll();
        QCOMPARE(polls.size(), 1);
        w.setSuspended(true); // unchanged: ignored
        w.setSuspended(false);
        QCOMPARE(polls.size(), 2); // leaving suspension polls at once

        w.setSuspended(true);
        w.stop();
        QVERIFY(!w.isRunning());
        QVERIFY(w.suspended()); // stop leaves the suspension alone
        w.setSuspended(false);
        QCOMPARE(polls.size(), 2); // not running: no poll
    }

    // Rows give the seconds requested and the milliseconds expected. 1 is raised to 3000, 12
    // becomes 12000, and 600 is cut to 60000.
    void alertWatcherIntervalIsClamped_data() {
        QTest::addColumn<int>("seconds");
        QTest::addColumn<int>("expectedMs");
        QTest::newRow("too short") << 1 << 3000;
        QTest::newRow("in range") << 12 << 12000;
        QTest::newRow("too long") << 600 << 60000;
    }
    void alertWatcherIntervalIsClamped() {
        QFETCH(int, seconds);
        QFETCH(int, expectedMs);
        // This setting stays on the singleton after the test, because cleanup() does not reset it.
        AlertCallWatcher::instance().setPollSeconds(seconds);
        QCOMPARE(AlertCallWatcher::instance().pollInterval().count(), expectedMs);
    }

    // ---- meeting-invitation watcher ----

    void inviteWatcherStartsOnceAndStopLiftsSuspension() {
        MeetingInviteWatcher& w = MeetingInviteWatcher::instance();
        QSignalSpy polls(&w, &MeetingInviteWatcher::polled);
        QSignalSpy opens(&w, &MeetingInviteWatcher::openMeetingsRequested);
        w.start();
        QCOMPARE(polls.size(), 1);
        w.start(); // already running: no second poll
        QCOMPARE(polls.size(), 1);
        // openMeetings() only emits openMeetingsRequested; the spy counts it.
        w.openMeetings();
        QCOMPARE(opens.size(), 1);

        QSignalSpy suspension(&w, &MeetingInviteWatcher::suspendedChanged);
        w.setSuspended(true);
        w.setSuspended(true);
        // Setting the same suspension twice emits suspendedChanged only once.
        QCOMPARE(suspension.size(), 1);
        w.stop();
        QVERIFY(!w.isRunning());
        // Unlike AlertCallWatcher, stop() here lifts the suspension.
        QVERIFY(!w.suspended());
    }

    // ---- navigator ----

    void navigatorReplacesAndPops() {
        Navigator nav;
        // The widgets are heap pages tracked by QPointer, so their deferred deletion becomes
        // visible after flushDeletes.
        QPointer<QWidget> a = new QWidget, b = new QWidget, c = new QWidget;
        nav.push(a);
        nav.push(b);
        QCOMPARE(nav.top(), b.data());
        // of() finds the navigator whose stack holds the widget.
        QCOMPARE(Navigator::of(b), &nav);
        nav.pop();
        QCOMPARE(nav.top(), a.data());
        // pop() removes the page from the stack at once, even though the widget itself is deleted
        // later.
        QVERIFY(!Navigator::of(b)); // off the stack at once
        // b now points to a fresh widget; the popped one is already queued for deletion.
        nav.push(b = new QWidget);
        // replaceAll discards a and the new b, leaving c as the only page.
        nav.replaceAll(c);
        QCOMPARE(nav.depth(), 1);
        QCOMPARE(nav.top(), c.data());
        flushDeletes();
        QVERIFY(!a);
        QVERIFY(!b);
        QVERIFY(c);
        // pop() refuses to empty the stack, so depth one stays.
        nav.pop(); // the only page stays
        QCOMPARE(nav.top(), c.data());
    }
};

// QTEST_MAIN creates the application object that QWidget needs.
QTEST_MAIN(ServicesTest)
#include "shell_services_test.moc"
