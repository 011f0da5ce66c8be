/*
 * Drives ProfileView end to end against the fake server. Each test builds a fresh fixture, routes
 * the overview and access-events endpoints to canned JSON, freezes the clock at noon on 15 March
 * 2024 in Tashkent, and builds a ProfileController over HttpMeApi on the shared Api client. Views
 * are opened through open(), which records every orders jump the view asks for. Assertions find
 * widgets by object name, mostly under the scroll area's inner widget. The tests cover loading,
 * caching, period switching, errors, tab contents, event paging and empty data.
 */
#include "profile/ui/profile_view.h"

#include "core/api.h"
#include "core/auth.h"
#include "core/clock.h"
#include "l10n/l10n.h"
#include "profile/http_me_api.h"
#include "support/api_fixture.h"
#include "ui/thin_progress.h"

#include <QApplication>
#include <QGraphicsOpacityEffect>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>
#include <QToolButton>

namespace {

// Paths as the fake server records them, without the query string; routes and request counts match
// them exactly.
const QString kOverview = QStringLiteral("/v1/me/overview");
const QString kEvents = QStringLiteral("/v1/me/access-events");

// Overview payload that fills every tab, and its numbers feed the assertions below. For example,
// orders count 14 against prev count 10 is the 40% rise. Its by_status mixes an object entry, a
// bare number and an unknown status.
QJsonObject richOverview() {
    return QJsonDocument::fromJson(R"({
      "profile": {"id": 42, "full_name": "Aziza Karimova", "username": "aziza", "phone": "+998 90 123 45 67",
                  "position": "Senior manager", "roles": ["manager"], "hire_date": "2022-02-01",
                  "base_salary": 3000000, "salary_type": "percent", "salary_percent": 2.5,
                  "today": {"status": "ishda", "first_in": "2024-03-15T08:52:00+05:00"}},
      "attendance": {"work_days": 11, "present_days": 10, "late_days": 2, "late_minutes": 25,
                     "worked_minutes": 4800, "avg_first_in": "08:57", "avg_last_out": "18:10",
                     "punctuality_percent": 89.6,
                     "days": [{"date": "2024-03-10", "status": "holiday"},
                              {"date": "2024-03-11", "first_in": "2024-03-11T09:05:00+05:00",
                               "last_out": "2024-03-11T18:00:00+05:00", "worked_minutes": 535,
                               "late_minutes": 5, "status": "present", "app_seconds": 20000}]},
      "orders": {"count": 14, "active": 5, "completed": 8, "cancelled": 1, "overdue": 2, "drafts": 1,
                 "total_amount": 45000000, "paid_amount": 30000000, "debt_amount": 15000000,
                 "by_status": {"new": {"count": 3, "amount": 9000000}, "ready": 1, "mystery": {"count": 2}},
                 "prev": {"count": 10, "total_amount": 30000000, "from": "2024-02-01", "to": "2024-02-29"}},
      "app_usage": {"total_seconds": 100000, "days_active": 9, "last_seen_at": "2024-03-15T07:00:00Z"},
      "salary": {"months": [{"month": "2024-02", "total": 5200000, "advances": 0, "paid": 5200000,
                             "status": "paid"}],
                 "estimate": {"month": "2024-03", "base": 3000000, "percent_part": 1125000, "total": 4125000,
                              "advances": 1000000, "to_receive": 3125000, "basis": "2.5% of paid orders"}},
      "advances": [{"date": "2024-03-05", "month": "2024-03", "amount": 1000000, "method": "card"}],
      "recommendations": [{"level": "warn", "text": "Two late arrivals this month"},
                          {"level": "success", "text": "<b>Great</b> payment collection"},
                          {"text": "Follow up the 2 overdue orders"}]
    })")
        .object();
}

} // namespace

class ProfileViewTest : public QObject {
    Q_OBJECT

private:
    // Recreated in init() for every test, so each test talks to a new fake server with its own
    // routes and request log.
    std::unique_ptr<ApiFixture> fx;
    std::unique_ptr<ProfileController> ctl;
    // Filled by the callback that open() hands to each view; cleared in init().
    QList<OrdersJump> jumps;
    FakeServer& server() { return *fx->server; }

    // Shows the view at the given width and 720 high; its callback appends each OrdersJump the
    // view emits to jumps.
    std::unique_ptr<ProfileView> open(int width = 1280) {
        auto view = std::make_unique<ProfileView>(ctl.get(), [this](const OrdersJump& j) { jumps << j; });
        view->resize(width, 720);
        view->show();
        return view;
    }
    // findChild searches recursively and answers null when nothing has the name, so
    // QVERIFY(find(...)) tests presence.
    template <typename T = QWidget> T* find(QWidget* root, const QString& name) {
        return root->findChild<T*>(name);
    }
    // The profile body sits inside the scroll area, so the skeleton, header and error states are
    // looked up in its widget; the pointer is read again on each call.
    QWidget* content(QWidget* view) { return find<QScrollArea>(view, "profile-scroll")->widget(); }

private Q_SLOTS:
    // The fixture comes first because it resets the Api client and base URL that the controller,
    // built last, uses; English keeps the compared texts stable.
    void init() {
        fx = std::make_unique<ApiFixture>();
        L10n::notifier().setValue(AppLang::en);
        // With "now" on 15 March, the current period runs from 1 to 15 March, which the range
        // label and the jump dates below rely on.
        setInstantSource([] { return tashkentDateTime(QDate(2024, 3, 15), QTime(12, 0)); });
        server().on("GET", kOverview, FakeResponse::data(richOverview()));
        // Events come as a raw envelope with meta, not through data(): 305 events at 30 per page
        // make 11 pages.
        server().on("GET", kEvents,
                    FakeResponse::json(QJsonObject{
                        {"data", QJsonArray{QJsonObject{{"type", "check_in"}, {"is_inside_zone", true}},
                                            QJsonObject{{"type", "visit"}, {"label", "<i>Guest</i>"}}}},
                        {"meta", QJsonObject{{"total", 305}, {"per_page", 30}}}}));
        ctl = std::make_unique<ProfileController>(std::make_shared<HttpMeApi>(Api::instance()));
        jumps.clear();
    }
    // The controller goes before the fixture, whose destructor restores the Api defaults; the
    // empty source undoes the frozen clock.
    void cleanup() {
        ctl.reset();
        fx.reset();
        setInstantSource({});
    }

    void skeletonThenContentThenCache() {
        auto view = open();
        // Before the reply arrives the body shows the skeleton; QTRY_VERIFY spins the event loop
        // until the header replaces it.
        QVERIFY(find(content(view.get()), "profile-skeleton"));
        QTRY_VERIFY(find(content(view.get()), "profile-header"));
        QCOMPARE(find<QLabel>(view.get(), "profile-name")->text(), QString("Aziza Karimova"));
        // Range label for the frozen date: the 1st to the 15th counts 15 days.
        QCOMPARE(find<QLabel>(view.get(), "profile-range")->text(), QString("1–15 March 2024 · 15 days"));
        for (const char* key : {"kpi-orders", "kpi-paid", "kpi-avg", "kpi-days", "kpi-worked", "kpi-app",
                                "kpi-salary", "kpi-advances"})
            QVERIFY2(find(view.get(), key), key);
        // 14 orders now against 10 in prev gives (14 − 10) / 10 = 40%.
        QCOMPARE(find<QLabel>(find(view.get(), "kpi-orders"), "kpi-delta")->text(), QString("↑ 40%"));
        QCOMPARE(find<QLabel>(find(view.get(), "kpi-paid"), "kpi-subtitle")->text(),
                 QString("Debt: 15 000 000 UZS"));
        QVERIFY(find(view.get(), "ptab-body-attendance"));
        // Server texts stay plain.
        bool plain = false;
        // The recommendation text carrying tags must be shown as PlainText; the loop keeps the
        // result for the last matching label.
        for (QLabel* l : view->findChildren<QLabel*>())
            if (l->text() == QLatin1String("<b>Great</b> payment collection"))
                plain = l->textFormat() == Qt::PlainText;
        QVERIFY(plain);
        view.reset();
        auto again = open(); // within 20 s: content at once, no progress
        QVERIFY(find(content(again.get()), "profile-header"));
        QVERIFY(!find<ThinProgress>(again.get(), "profile-progress")->isActive());
        // One GET in total shows that the second view used the cached overview instead of fetching
        // again.
        QCOMPARE(server().count("GET", kOverview), 1);
    }

    void switchingPeriodDimsTheOldContent() {
        auto view = open();
        QTRY_VERIFY(find(content(view.get()), "profile-header"));
        // Changing the period keeps the old content but dims it with a graphics effect while the
        // progress bar runs; both clear once the controller stops loading.
        find<QPushButton>(view.get(), "period-lastMonth")->click();
        QVERIFY(content(view.get())->graphicsEffect());
        QVERIFY(find<ThinProgress>(view.get(), "profile-progress")->isActive());
        QTRY_VERIFY(!ctl->loading());
        QVERIFY(!content(view.get())->graphicsEffect());
    }

    void errorsWithAndWithoutContent() {
        // The first load fails with nothing shown yet, so the full error state with a retry button
        // appears.
        server().on("GET", kOverview, FakeResponse::error(403, "FORBIDDEN", "Denied"));
        auto view = open();
        QTRY_VERIFY(find(content(view.get()), "profile-error"));
        server().on("GET", kOverview, FakeResponse::data(richOverview()));
        find<QPushButton>(view.get(), "profile-retry")->click();
        QTRY_VERIFY(find(content(view.get()), "profile-header"));
        // A failure after content has loaded only adds an inline error, and the header stays.
        server().on("GET", kOverview, FakeResponse::error(403, "FORBIDDEN", "Denied again"));
        find<QToolButton>(view.get(), "profile-refresh")->click();
        QTRY_VERIFY(find(content(view.get()), "profile-inline-error"));
        QVERIFY(find(content(view.get()), "profile-header"));
    }

    void ordersTabJumps() {
        auto view = open();
        QTRY_VERIFY(find(content(view.get()), "ptab-orders"));
        QTest::mouseClick(find(view.get(), "ptab-orders"), Qt::LeftButton);
        QVERIFY(find(view.get(), "ptab-body-orders"));
        QStringList rows;
        // Collects status rows in widget order; mid(11) drops the 11-character "status-row-"
        // prefix.
        for (QWidget* w : find(view.get(), "ptab-body-orders")->findChildren<QWidget*>())
            if (w->objectName().startsWith("status-row-"))
                rows << w->objectName().mid(11);
        // QJsonObject keeps its keys sorted, so this order differs from its iteration order
        // (mystery, new, ready). The bare-number and unknown entries still get rows.
        QCOMPARE(rows, QStringList({"new", "ready", "mystery"}));
        // A row click jumps to orders in the current range, filtered to that row's status; "open
        // all" then jumps with no status filter.
        QTest::mouseClick(find(view.get(), "status-row-ready"), Qt::LeftButton);
        QCOMPARE(jumps.size(), 1);
        QCOMPARE(jumps[0].from, std::optional<QDate>(QDate(2024, 3, 1)));
        QCOMPARE(jumps[0].to, std::optional<QDate>(QDate(2024, 3, 15)));
        QCOMPARE(jumps[0].statuses, QSet<QString>({"ready"}));
        find<QPushButton>(view.get(), "orders-open-all")->click();
        QCOMPARE(jumps.size(), 2);
        QVERIFY(jumps[1].statuses.isEmpty());
    }

    void accessTabPages() {
        auto view = open();
        QTRY_VERIFY(find(content(view.get()), "ptab-access"));
        QTest::mouseClick(find(view.get(), "ptab-access"), Qt::LeftButton);
        QTRY_VERIFY(find(view.get(), "events-range"));
        // Page 1 of 11 (305 / 30 rounded up): there is no previous page, and the last page button
        // exists.
        QCOMPARE(find<QToolButton>(view.get(), "events-prev")->isEnabled(), false);
        QVERIFY(find(view.get(), "events-page-11"));
        QTest::mouseClick(find(view.get(), "events-page-4"), Qt::LeftButton);
        // The page changes at once; the request carrying page=4 comes later, hence QTRY_COMPARE.
        QCOMPARE(ctl->eventsPage(), 4);
        QTRY_COMPARE(server().requestsTo(kEvents).last().query.value("page"), QString("4"));
    }

    void tabsRenderEmptyStates() {
        // An empty overview object still renders the tabs, with empty states in place of data.
        server().on("GET", kOverview, FakeResponse::data(QJsonObject{}));
        auto view = open();
        QTRY_VERIFY(find(content(view.get()), "ptab-attendance"));
        // The attendance tab shows no badge at all, while the orders tab shows a zero badge.
        QVERIFY(!find(find(view.get(), "ptab-attendance"), "tab-badge"));
        QCOMPARE(find<QLabel>(find(view.get(), "ptab-orders"), "tab-badge")->text(), QString("0"));
        QVERIFY(find(view.get(), "recommendations-empty"));
        QTest::mouseClick(find(view.get(), "ptab-salary"), Qt::LeftButton);
        QVERIFY(find(view.get(), "advances-empty"));
        QVERIFY(!find(view.get(), "salary-estimate"));
    }
};

QTEST_MAIN(ProfileViewTest)
#include "profile_view_test.moc"
