/*
 * Tests the lenient JSON readers in me_records. Sections of the wrong type read as empty, numbers
 * given as text are accepted, and absent values stay empty optionals while an explicit zero stays
 * zero. Page and index arithmetic for access events is also checked. Each test builds its input
 * from a literal with obj(). Every test starts from resetTestEnvironment, so the
 * language-dependent labels begin from the same state.
 */
#include "profile/me_records.h"

#include "l10n/l10n.h"
#include "support/test_env.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

namespace {

// QJsonDocument::object() returns an empty object for malformed text or a non-object root.
QJsonObject obj(const char* json) {
    return QJsonDocument::fromJson(json).object();
}

} // namespace

class MeRecordsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init() { resetTestEnvironment(); }

    void emptyOverviewReadsDefaults() {
        // from and to are taken from the arguments, not from the JSON; today.status defaults to
        // "kelmagan".
        const MeOverview o = MeOverview::fromJson({}, QDate(2024, 5, 1), QDate(2024, 5, 20));
        QCOMPARE(o.profile.fullName, QString());
        QVERIFY(o.profile.roles.isEmpty());
        QCOMPARE(o.profile.today.status, QString("kelmagan"));
        QCOMPARE(o.orders.count, 0);
        QCOMPARE(o.attendance.workDays, 0);
        QVERIFY(!o.estimate);
        // With no "prev" key, all four prev fields stay empty; an empty "prev" object instead
        // gives zeros (see byStatusBucketsAndPrev).
        QVERIFY(!o.orders.prevCount && !o.orders.prevTotalAmount && !o.orders.prevFrom && !o.orders.prevTo);
        QCOMPARE(o.advancesTotal, 0.0);
        QCOMPARE(o.from, QDate(2024, 5, 1));
        // Sections that are not maps read as empty ones.
        const MeOverview bad =
            MeOverview::fromJson(obj(R"({"profile":[1],"orders":"x","salary":5,"meta":7})"), {}, {});
        QCOMPARE(bad.profile.fullName, QString());
        QCOMPARE(bad.orders.count, 0);
        QVERIFY(bad.salaryMonths.isEmpty());
    }

    void advancesTotal_data() {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<double>("total");
        // No total given: the amounts are summed, "250.5" counts as a number and the bare 7 is
        // skipped, so 100 + 250.5 = 350.5.
        QTest::newRow("missing: sum")
            << QByteArray(R"({"advances":[{"amount":100},{"amount":"250.5"},7]})") << 350.5;
        // A null total falls back to the sum, like a missing one.
        QTest::newRow("null: sum") << QByteArray(R"({"advances":[{"amount":100}],"advances_total":null})")
                                   << 100.0;
        // A total given as text wins over the sum: 1200, not 100.
        QTest::newRow("text") << QByteArray(R"({"advances":[{"amount":100}],"advances_total":"1200"})")
                              << 1200.0;
    }
    void advancesTotal() {
        QFETCH(QByteArray, json);
        QFETCH(double, total);
        QCOMPARE(MeOverview::fromJson(obj(json), {}, {}).advancesTotal, total);
    }

    void byStatusBucketsAndPrev() {
        // A bare number is read as the count with amount 0; the object form reads count "2" from
        // text.
        const OrdersStats o = OrdersStats::fromJson(
            obj(R"({"by_status":{"new":3,"ready":{"count":"2","amount":150}},"prev":{}})"));
        QCOMPARE(o.byStatus.size(), 2);
        QCOMPARE(o.byStatus[0].first, QString("new"));
        QCOMPARE(o.byStatus[0].second.count, 3);
        QCOMPARE(o.byStatus[0].second.amount, 0.0);
        QCOMPARE(o.byStatus[1].second.count, 2);
        QCOMPARE(o.byStatus[1].second.amount, 150.0);
        // An empty prev object yields zero count and amount but no dates; a non-object prev leaves
        // count empty.
        QCOMPARE(o.prevCount, std::optional<qint64>(0));
        QCOMPARE(o.prevTotalAmount, std::optional<double>(0));
        QVERIFY(!o.prevFrom && !o.prevTo);
        QVERIFY(!OrdersStats::fromJson(obj(R"({"prev":[1]})")).prevCount);
        const OrdersStats withDates =
            OrdersStats::fromJson(obj(R"({"prev":{"count":4,"from":"2024-04-01","to":"2024-04-30"}})"));
        QCOMPARE(withDates.prevFrom, std::optional<QDate>(QDate(2024, 4, 1)));
        QCOMPARE(withDates.prevTo, std::optional<QDate>(QDate(2024, 4, 30)));
    }

    void presentOnlyValues() {
        // null tenure_days stays empty; role entries are turned into strings, so 5 becomes "5".
        const MeProfile p = MeProfile::fromJson(obj(R"({"tenure_days":null,"roles":["admin",5]})"));
        QVERIFY(!p.tenureDays);
        QCOMPARE(p.roles, QStringList({"admin", "5"}));
        QCOMPARE(MeProfile::fromJson(obj(R"({"tenure_days":"12"})")).tenureDays, std::optional<qint64>(12));
        // An absent punctuality stays empty, while an explicit 0 is kept, so zero and missing stay
        // distinct.
        QVERIFY(!AttendanceStats::fromJson({}).punctualityPercent);
        QCOMPARE(AttendanceStats::fromJson(obj(R"({"punctuality_percent":0})")).punctualityPercent,
                 std::optional<double>(0));
    }

    void wholeIds_data() {
        QTest::addColumn<QByteArray>("json");
        // In this table, -1 means no id is expected.
        QTest::addColumn<qint64>("id"); // -1: none
        QTest::newRow("number") << QByteArray(R"({"id":42})") << qint64(42);
        QTest::newRow("text") << QByteArray(R"({"id":"42"})") << qint64(42);
        QTest::newRow("letters") << QByteArray(R"({"id":"abc"})") << qint64(-1);
        // Only whole values count as ids: 42.5 and "abc" are refused.
        QTest::newRow("fraction") << QByteArray(R"({"id":42.5})") << qint64(-1);
        QTest::newRow("null") << QByteArray(R"({"id":null})") << qint64(-1);
    }
    void wholeIds() {
        QFETCH(QByteArray, json);
        QFETCH(qint64, id);
        const std::optional<qint64> got = MeProfile::fromJson(obj(json)).id;
        QCOMPARE(got, id < 0 ? std::nullopt : std::optional<qint64>(id));
        // Advance reads its id by the same rule as MeProfile.
        QCOMPARE(Advance::fromJson(obj(json)).id, got);
    }

    void recommendations() {
        // Four entries give two: blank text is dropped, the missing level becomes "info", text 5
        // becomes "5", and the non-object "x" is skipped.
        const MeOverview o = MeOverview::fromJson(
            obj(R"({"recommendations":[{"text":"   "},{"text":"Hi"},{"level":"warn","text":5},"x"]})"), {},
            {});
        QCOMPARE(o.recommendations.size(), 2);
        QCOMPARE(o.recommendations[0].level, QString("info"));
        QCOMPARE(o.recommendations[0].text, QString("Hi"));
        QCOMPARE(o.recommendations[1].text, QString("5"));
    }

    void accessPages_data() {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<int>("asked");
        // firstIndex and lastIndex are one-based positions of the page's items within the total.
        QTest::addColumn<QList<int>>("expected"); // perPage, total, totalPages, page, first, last
        QByteArray thirty = "[";
        for (int i = 0; i < 30; ++i)
            thirty += QByteArray(i ? "," : "") + "{}";
        thirty += "]";
        QTest::newRow("pages from total") << QByteArray(R"({"data":)" + thirty + R"(,"meta":{"total":61}})")
                                          << 1 << QList<int>{30, 61, 3, 1, 1, 30};
        // total_pages 0 is raised to 1; with no items, first and last are both 0.
        QTest::newRow("zero pages") << QByteArray(R"({"data":[],"meta":{"total_pages":0,"total":0}})") << 1
                                    << QList<int>{30, 0, 1, 1, 0, 0};
        // Page 3 with 5 items: first = (3-1)*30+1 = 61, last = 60+5 = 65.
        QTest::newRow("third page") << QByteArray(
                                           R"({"data":[{},{},{},{},{}],"meta":{"per_page":30,"total":65}})")
                                    << 3 << QList<int>{30, 65, 3, 3, 61, 65};
        // Without data, the asked page 2 is kept with no items.
        QTest::newRow("no data") << QByteArray(R"({})") << 2 << QList<int>{30, 0, 1, 2, 0, 0};
        // meta page 4 replaces the asked 2; at 10 per page its single item is both first and last:
        // (4-1)*10+1 = 31.
        QTest::newRow("server page wins")
            << QByteArray(R"({"data":[{}],"meta":{"page":4,"per_page":10,"total":40}})") << 2
            << QList<int>{10, 40, 4, 4, 31, 31};
    }
    void accessPages() {
        QFETCH(QByteArray, json);
        QFETCH(int, asked);
        QFETCH(QList<int>, expected);
        const AccessEventsPage p = AccessEventsPage::fromEnvelope(obj(json), asked);
        QCOMPARE((QList<int>{p.perPage, p.total, p.totalPages, p.page, p.firstIndex(), p.lastIndex()}),
                 expected);
    }

    void eventLabels() {
        // The string "true" is not read as a boolean, so isInsideZone stays empty; the stored
        // label is fixed, but displayLabel follows the current language.
        const AccessEvent out = AccessEvent::fromJson(obj(R"({"type":"check_out","is_inside_zone":"true"})"));
        QCOMPARE(out.label, QString("Chiqish"));
        QVERIFY(!out.isInsideZone);
        QCOMPARE(out.displayLabel(), QString("Chiqish"));
        L10n::notifier().setValue(AppLang::en);
        QCOMPARE(out.displayLabel(), QString("Check-out"));
        const AccessEvent odd =
            AccessEvent::fromJson(obj(R"({"type":"visit","label":"Mehmon","is_inside_zone":false})"));
        QCOMPARE(odd.displayLabel(), QString("Mehmon"));
        QCOMPARE(odd.isInsideZone, std::optional<bool>(false));
        QCOMPARE(AccessEvent::fromJson({}).displayLabel(), QString());
        // With no label, an unknown type becomes its own label.
        QCOMPARE(AccessEvent::fromJson(obj(R"({"type":"visit"})")).label, QString("visit"));
    }

    void businessTimes() {
        // A UTC time is moved to business time: 05:30Z reads as 10:30, five hours later.
        const AccessEvent e = AccessEvent::fromJson(obj(R"({"happened_at":"2024-05-02T05:30:00Z"})"));
        QCOMPARE(e.happenedAt->date(), QDate(2024, 5, 2));
        QCOMPARE(e.happenedAt->time(), QTime(10, 30));
        // A bare date reads as midnight.
        const AccessEvent d = AccessEvent::fromJson(obj(R"({"happened_at":"2024-05-02"})"));
        QCOMPARE(d.happenedAt->date(), QDate(2024, 5, 2));
        QCOMPARE(d.happenedAt->time(), QTime(0, 0));
        // A missing date reads as 1970-01-01, not as an invalid date.
        QCOMPARE(AttendanceDay::fromJson({}).date, QDate(1970, 1, 1));
    }
};

QTEST_GUILESS_MAIN(MeRecordsTest)
#include "me_records_test.moc"
