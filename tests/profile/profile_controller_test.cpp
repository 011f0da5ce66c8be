/*
 * Tests ProfileController over HttpMeApi and the fake server. It covers period-to-range
 * arithmetic, today taken from the business clock, and the overview cache, whose 20-second
 * freshness is measured by the injected ms clock. Further tests cover a fresh cache overtaking a
 * request in flight, errors that keep the shown data, the access-events page cache, invalidate,
 * and dispose. The fake handlers echo the requested range into the name or label, so each test can
 * tell which answer is on screen. setToday pins the instant source, and cleanup clears it.
 */
#include "profile/profile_controller.h"

#include "core/api.h"
#include "core/clock.h"
#include "l10n/l10n.h"
#include "profile/http_me_api.h"
#include "support/api_fixture.h"

#include <QJsonArray>
#include <QSignalSpy>
#include <QTest>
#include <QTimeZone>

namespace {

const QString kOverview = QStringLiteral("/v1/me/overview");
const QString kEvents = QStringLiteral("/v1/me/access-events");

// An overview whose name tells which range it answers.
FakeResponse overviewFor(const RecordedRequest& r) {
    // The name reads "from|to", for example "2024-03-01|2024-03-15".
    return FakeResponse::data(QJsonObject{
        {"profile", QJsonObject{{"full_name", r.query.value("from") + "|" + r.query.value("to")}}}});
}

FakeResponse eventsFor(const RecordedRequest& r) {
    // The label reads "from#page"; a total of 90 gives three pages at the default 30 per page.
    return FakeResponse::json(QJsonObject{
        {"data", QJsonArray{QJsonObject{{"label", r.query.value("from") + "#" + r.query.value("page")}}}},
        {"meta", QJsonObject{{"total", 90}}}});
}

} // namespace

class ProfileControllerTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<ApiFixture> fx;
    // Fake millisecond clock for cache ages; tests advance it to age entries.
    qint64 ms = 1000000;
    FakeServer& server() { return *fx->server; }
    std::unique_ptr<ProfileController> make() {
        auto c = std::make_unique<ProfileController>(std::make_shared<HttpMeApi>(Api::instance()));
        // The lambda captures this, so the controller must not outlive the test object.
        c->setCacheClock([this] { return ms; });
        return c;
    }
    void setToday(const QDate& d) {
        // Noon in Tashkent keeps the calendar date unambiguous.
        setInstantSource([d] { return tashkentDateTime(d, QTime(12, 0)); });
    }
    int overviews() const { return fx->server->count("GET", kOverview); }
    QString shownName(const ProfileController& c) const {
        return c.overview() ? c.overview()->profile.fullName : QString();
    }

private Q_SLOTS:
    void init() {
        fx = std::make_unique<ApiFixture>();
        L10n::notifier().setValue(AppLang::en);
        setToday(QDate(2024, 3, 15));
        server().on("GET", kOverview, FakeHandler(&overviewFor));
        server().on("GET", kEvents, FakeHandler(&eventsFor));
    }
    void cleanup() {
        fx.reset();
        setInstantSource({});
    }

    void periodRanges_data() {
        QTest::addColumn<QDate>("today");
        // The period is cast to ProfilePeriod by index: 0 this month, 1 last month, 2 three
        // months, 3 this year, 4 custom, as the row names give them.
        QTest::addColumn<int>("period");
        QTest::addColumn<QDate>("from");
        QTest::addColumn<QDate>("to");
        const QDate mar15(2024, 3, 15), jan10(2025, 1, 10);
        QTest::newRow("this month") << mar15 << 0 << QDate(2024, 3, 1) << mar15;
        QTest::newRow("last month, leap Feb") << mar15 << 1 << QDate(2024, 2, 1) << QDate(2024, 2, 29);
        // Three months runs from the first of the month two months back up to today.
        QTest::newRow("three months") << mar15 << 2 << QDate(2024, 1, 1) << mar15;
        QTest::newRow("this year") << mar15 << 3 << QDate(2024, 1, 1) << mar15;
        // Custom with no dates given falls back to this month.
        QTest::newRow("custom without days") << mar15 << 4 << QDate(2024, 3, 1) << mar15;
        QTest::newRow("last month over new year") << jan10 << 1 << QDate(2024, 12, 1) << QDate(2024, 12, 31);
        QTest::newRow("three months over new year") << jan10 << 2 << QDate(2024, 11, 1) << jan10;
    }
    void periodRanges() {
        QFETCH(QDate, today);
        QFETCH(int, period);
        QFETCH(QDate, from);
        QFETCH(QDate, to);
        const auto r =
            profile::periodRange(static_cast<ProfilePeriod>(period), today, std::nullopt, std::nullopt);
        QCOMPARE(r.first, from);
        QCOMPARE(r.second, to);
    }

    void todayFollowsTheBusinessClock() {
        // 20:30 UTC on 31 March is already 1 April in Tashkent.
        setInstantSource([] { return QDateTime(QDate(2024, 3, 31), QTime(20, 30), Qt::UTC); });
        auto c = make();
        // On 1 April, this month starts today, so both ends are the same day.
        QCOMPARE(c->range().first, QDate(2024, 4, 1));
        QCOMPARE(c->range().second, QDate(2024, 4, 1));
    }

    void cacheServesAPeriodFor20Seconds() {
        auto c = make();
        c->ensureLoaded();
        // ensureLoaded starts the request at once, so loading is already true.
        QVERIFY(c->loading());
        QTRY_VERIFY(!c->loading());
        QCOMPARE(shownName(*c), QString("2024-03-01|2024-03-15"));
        QVERIFY(c->dataIsCurrent());
        c->setPeriod(ProfilePeriod::lastMonth);
        QVERIFY(!c->dataIsCurrent()); // the old overview stays on screen, dimmed
        QCOMPARE(shownName(*c), QString("2024-03-01|2024-03-15"));
        QTRY_VERIFY(!c->loading());
        QCOMPARE(shownName(*c), QString("2024-02-01|2024-02-29"));
        // 19 s is under the 20 s freshness, so this month is shown from the cache without a
        // request.
        ms += 19000;
        c->setPeriod(ProfilePeriod::thisMonth);
        QVERIFY(!c->loading());
        QVERIFY(c->dataIsCurrent());
        QCOMPARE(overviews(), 2);
        c->ensureLoaded(); // the page shown again
        QCOMPARE(overviews(), 2);
        ms += 2000; // stale: shown at once, fetched behind
        // Last month was cached at 1000000 and it is now 1021000; 21 s is past 20 s, so the entry
        // is shown and refetched.
        c->setPeriod(ProfilePeriod::lastMonth);
        QCOMPARE(shownName(*c), QString("2024-02-01|2024-02-29"));
        QVERIFY(c->loading());
        QTRY_VERIFY(!c->loading());
        QCOMPARE(overviews(), 3);
    }

    void aFreshCacheOvertakesARequestUnderWay() {
        auto c = make();
        c->load(); // this month, cached
        QTRY_VERIFY(!c->loading());
        // Later overviews answer after 200 ms, so the last-month request is still in flight when
        // the period switches back.
        server().on("GET", kOverview,
                    FakeHandler([](const RecordedRequest& r) { return overviewFor(r).after(200); }));
        c->setPeriod(ProfilePeriod::lastMonth);
        QVERIFY(c->loading());
        c->setPeriod(ProfilePeriod::thisMonth);
        // This month is still fresh, so switching back ends loading even though the last-month
        // request is pending.
        QVERIFY(!c->loading());
        QSignalSpy changes(c.get(), &ProfileController::changed);
        QTRY_COMPARE(overviews(), 2);
        QTRY_VERIFY(c->hasCachedOverview(QDate(2024, 2, 1), QDate(2024, 2, 29))); // the overtaken answer
        // The overtaken answer fills the cache but emits no change and does not replace what is
        // shown.
        QCOMPARE(changes.size(), 0);
        QCOMPARE(shownName(*c), QString("2024-03-01|2024-03-15"));
        c->setPeriod(ProfilePeriod::lastMonth); // its answer still filled the cache
        QVERIFY(!c->loading());
        QCOMPARE(shownName(*c), QString("2024-02-01|2024-02-29"));
        QCOMPARE(overviews(), 2);
    }

    void periodChoiceRules() {
        auto c = make();
        QSignalSpy changes(c.get(), &ProfileController::changed);
        c->setPeriod(ProfilePeriod::thisMonth);
        QCOMPARE(changes.size(), 0);
        // Setting a custom range switches the period to custom.
        c->setCustomRange(QDate(2024, 1, 5), QDate(2024, 2, 10));
        QCOMPARE(c->period(), ProfilePeriod::custom);
        QCOMPARE(c->range().first, QDate(2024, 1, 5));
        QTRY_VERIFY(!c->loading());
        // 30 s ages the custom range past the 20 s freshness.
        ms += 30000;
        c->setPeriod(ProfilePeriod::custom); // chosen again: reloads
        QTRY_COMPARE(overviews(), 2);
    }

    void failuresKeepWhatIsShown() {
        // A 500 is shown as the generic connection message, while the 403 below shows the server's
        // own message.
        server().on("GET", kOverview, FakeResponse::error(500, "E", "x"));
        auto c = make();
        c->load();
        QTRY_VERIFY(!c->loading());
        QVERIFY(!c->overview());
        QCOMPARE(c->error(), std::optional<QString>("No connection to the server"));
        server().on("GET", kOverview, FakeHandler(&overviewFor));
        c->refresh();
        QTRY_VERIFY(c->overview().has_value());
        QVERIFY(!c->error());
        server().on("GET", kOverview, FakeResponse::error(403, "FORBIDDEN", "Denied"));
        c->refresh();
        QTRY_VERIFY(!c->loading());
        QCOMPARE(c->error(), std::optional<QString>("Denied"));
        QCOMPARE(shownName(*c), QString("2024-03-01|2024-03-15"));
        // The failed refresh keeps the earlier overview and still counts it as current.
        QVERIFY(c->dataIsCurrent());
    }

    void refreshOnTheAccessTab() {
        auto c = make();
        // Opening the access tab loads events page 1 for the current range.
        c->setTab(ProfileTab::access);
        QTRY_VERIFY(!c->eventsLoading());
        c->loadEvents(2);
        QTRY_VERIFY(!c->eventsLoading());
        QCOMPARE(c->events()->items.first().label, QString("2024-03-01#2"));
        c->setPeriod(ProfilePeriod::lastMonth); // another range, page 1
        QCOMPARE(c->eventsPage(), 1);
        QTRY_VERIFY(!c->eventsLoading() && !c->loading());
        c->setPeriod(ProfilePeriod::thisMonth);
        c->loadEvents(2);
        // Page 1 and page 2 of this month, plus page 1 of last month, make 3; page 2 again comes
        // from the cache.
        QCOMPARE(server().count("GET", kEvents), 3); // all cached so far
        c->refresh();
        QTRY_VERIFY(!c->eventsLoading() && !c->loading());
        QCOMPARE(server().count("GET", kEvents), 4); // page 2, forced
        c->loadEvents(1);
        QTRY_VERIFY(!c->eventsLoading());
        QCOMPARE(server().count("GET", kEvents), 5); // this range's pages were dropped
        c->setPeriod(ProfilePeriod::lastMonth);
        QCOMPARE(server().count("GET", kEvents), 5); // the other range's were kept
    }

    void eventsErrorAndRetry() {
        // A 422 shows its own message and leaves no events page.
        server().on("GET", kEvents, FakeResponse::error(422, "BAD", "Bad page"));
        auto c = make();
        c->setTab(ProfileTab::access);
        QTRY_VERIFY(!c->eventsLoading());
        QCOMPARE(c->eventsError(), std::optional<QString>("Bad page"));
        QVERIFY(!c->events());
        c->setTab(ProfileTab::access); // same tab: nothing
        QCOMPARE(server().count("GET", kEvents), 1);
    }

    void invalidateRefetchesOnTheNextShow() {
        auto c = make();
        c->ensureLoaded();
        QTRY_VERIFY(!c->loading());
        // invalidate keeps the overview on screen, but the next ensureLoaded fetches again.
        c->invalidate();
        QVERIFY(c->overview().has_value());
        c->ensureLoaded();
        QTRY_COMPARE(overviews(), 2);
    }

    void disposedControllerCachesButStaysSilent() {
        server().on("GET", kOverview,
                    FakeHandler([](const RecordedRequest& r) { return overviewFor(r).after(100); }));
        auto c = make();
        QSignalSpy changes(c.get(), &ProfileController::changed);
        c->load();
        // load emits changed once when it starts; dispose then suppresses any further signal.
        QCOMPARE(changes.size(), 1);
        c->dispose();
        QTRY_VERIFY(c->hasCachedOverview(QDate(2024, 3, 1), QDate(2024, 3, 15)));
        QCOMPARE(changes.size(), 1);
        // The answer reached the cache but was not put on screen after dispose.
        QVERIFY(!c->overview());
        // The answer landed in the cache: a new load shows it without asking.
        c->load();
        QVERIFY(c->overview().has_value());
        QCOMPARE(overviews(), 1);
    }
};

QTEST_GUILESS_MAIN(ProfileControllerTest)
#include "profile_controller_test.moc"
