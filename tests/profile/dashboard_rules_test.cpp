/*
 * Tests the profile dashboard's pure rules: initials, delta chips, order averages and
 * previous-period tooltips, salary labels, header fallbacks, status labels and tones, the page
 * window, status rows, range clamping and duration texts. Each function is called directly with
 * hand-built structs or JSON, and its text, or its Label of text and Tone, is compared. English is
 * set before every test, so the expected strings are English.
 */
#include "profile/dashboard_rules.h"

#include "l10n/l10n.h"
#include "support/test_env.h"

#include <QJsonArray>
#include <QTest>

using namespace profile;

// Registers Tone with the meta-type system so it can serve as a QTest data column.
Q_DECLARE_METATYPE(profile::Tone)

class DashboardRulesTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init() {
        resetTestEnvironment();
        L10n::notifier().setValue(AppLang::en);
    }

    // A blank name gives ?. Any run of spaces or tabs separates words, and only the first two
    // words give capital initials.
    void initials_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("initials");
        QTest::newRow("empty") << "   "
                               << "?";
        QTest::newRow("one") << "ali"
                             << "A";
        QTest::newRow("three, tabs") << " ali\t vali  soli"
                                     << "AV";
    }
    void initials() {
        QFETCH(QString, name);
        QFETCH(QString, initials);
        QCOMPARE(profileInitials(name), initials);
    }

    // Deltas round to whole percents before the arrow and tone are chosen. -0.4 rounds to 0 and
    // shows no arrow, 0.5 rounds up to 1, and anything past 999 shows as 999+.
    void deltaChips_data() {
        QTest::addColumn<double>("delta");
        QTest::addColumn<QString>("text");
        QTest::addColumn<Tone>("tone");
        QTest::newRow("up") << 12.4 << "↑ 12%" << Tone::good;
        QTest::newRow("flat") << -0.4 << "0%" << Tone::neutral;
        QTest::newRow("down") << -37.6 << "↓ 38%" << Tone::bad;
        QTest::newRow("huge") << 1500.0 << "↑ 999+%" << Tone::good;
        QTest::newRow("edge") << 0.5 << "↑ 1%" << Tone::good;
    }
    void deltaChips() {
        QFETCH(double, delta);
        QFETCH(QString, text);
        QFETCH(Tone, tone);
        QCOMPARE(deltaChip(delta), (Label{text, tone}));
    }

    void ordersFigures() {
        OrdersStats o;
        o.count = 4;
        o.totalAmount = 1000;
        // The average is total over count, 1000 / 4 = 250. With a zero count it falls back to
        // avgAmount, or to 0 without one.
        QCOMPARE(averageOrder(o), 250.0);
        o.count = 0;
        QCOMPARE(averageOrder(o), 0.0);
        o.avgAmount = 70;
        QCOMPARE(averageOrder(o), 70.0);
        // Without a previous count there is neither delta nor tooltip. A previous count of 0
        // brings the tooltip but still no delta.
        QVERIFY(!ordersDelta(o));
        QVERIFY(!previousPeriodTooltip(o));
        o.prevCount = 0;
        QVERIFY(!ordersDelta(o)); // no chip, but the tooltip
        QCOMPARE(*previousPeriodTooltip(o), QString("Previous period (previous period): 0 · 0 UZS"));
        o.count = 15;
        o.prevCount = 10;
        o.prevTotalAmount = 1234567;
        o.prevFrom = QDate(2024, 4, 1);
        o.prevTo = QDate(2024, 4, 30);
        // 15 orders against 10 before is a 50 percent rise. In the tooltip, 1 to 30 April 2024
        // prints as 01.04–30.04.2024, with the amount grouped by spaces.
        QCOMPARE(*ordersDelta(o), 50.0);
        QCOMPARE(*previousPeriodTooltip(o),
                 QString("Previous period (01.04–30.04.2024): 10 · 1 234 567 UZS"));
    }

    void salaryTypes() {
        MeProfile p;
        p.salaryType = "percent";
        p.salaryPercent = 2.5;
        p.baseSalary = 3000000;
        // Percent salaries print a decimal comma and add the base only when it is non-zero. Piece
        // rate ignores the base. Without a type the base alone shows, or Not set when it is 0.
        QCOMPARE(salaryTypeLabel(p), QString("Percentage · 2,5% + 3 000 000 UZS"));
        p.salaryPercent = 3;
        p.baseSalary = 0;
        QCOMPARE(salaryTypeLabel(p), QString("Percentage · 3%"));
        p.salaryType = "monthly";
        QCOMPARE(salaryTypeLabel(p), QString("Monthly"));
        p.baseSalary = 500;
        QCOMPARE(salaryTypeLabel(p), QString("Monthly · 500 UZS"));
        p.salaryType = "piece";
        QCOMPARE(salaryTypeLabel(p), QString("Piece rate"));
        p.salaryType.reset();
        QCOMPARE(salaryTypeLabel(p), QString("500 UZS"));
        p.baseSalary = 0;
        QCOMPARE(salaryTypeLabel(p), QString("Not set"));
    }

    void header() {
        MeProfile p;
        const QDate today(2024, 5, 20);
        // With an empty profile and no user JSON every field falls back: the role name stands in
        // for the name, and a dash for phone and number.
        HeaderInfo h = headerInfo(p, QJsonObject{}, today);
        QCOMPARE(h.name, QString("Manager"));
        QCOMPARE(h.roleLabel, QString("Manager"));
        QCOMPARE(h.phone, QString("—"));
        QCOMPARE(h.number, QString("—"));
        QVERIFY(!h.tenureDays);
        const QJsonObject user{{"full_name", "Ali Vali"},
                               {"roles", QJsonArray{"sales"}},
                               {"phone", "+998901234567"},
                               {"username", "ali"},
                               {"id", "7"}};
        // The user JSON fills the gaps: the role code gets its English label, and a string id
        // still becomes ID 7.
        h = headerInfo(p, user, today);
        QCOMPARE(h.name, QString("Ali Vali"));
        QCOMPARE(h.roleLabel, QString("Sales"));
        QCOMPARE(h.login, QString("ali"));
        QCOMPARE(h.number, QString("ID 7"));
        p.roles = {"designer"};
        p.id = 42;
        p.position = "DESIGNER";
        p.hireDate = QDate(2024, 5, 1);
        // Profile fields win over the user JSON. Tenure counts days from hire to today, 1 to 20
        // May giving 19. Position DESIGNER beside the Designer role is not shown.
        h = headerInfo(p, user, today);
        QCOMPARE(h.roleLabel, QString("Designer"));
        QCOMPARE(h.number, QString("ID 42"));
        QVERIFY(!h.showPosition);
        QCOMPARE(h.tenureDays, std::optional<qint64>(19));
        p.tenureDays = 400;
        p.position = "Chief";
        // An explicit tenureDays replaces the figure from the hire date, and the position Chief is
        // shown.
        h = headerInfo(p, user, today);
        QCOMPARE(h.tenureDays, std::optional<qint64>(400));
        QVERIFY(h.showPosition);
    }

    void statusLabels() {
        AttendanceDay d;
        d.status = "present";
        d.lateMinutes = 5;
        // A present day with late minutes reads as Late. An unknown status reads No record unless
        // a first entry time exists, which makes the day Present.
        QCOMPARE(attendanceStatus(d), (Label{"Late", Tone::warning}));
        d.lateMinutes = 0;
        QCOMPARE(attendanceStatus(d), (Label{"Present", Tone::good}));
        d.status = "business_trip";
        QCOMPARE(attendanceStatus(d), (Label{"Business trip", Tone::violet}));
        d.status = "odd";
        QCOMPARE(attendanceStatus(d), (Label{"No record", Tone::neutral}));
        d.firstIn = QDateTime(QDate(2024, 5, 2), QTime(9, 0));
        QCOMPARE(attendanceStatus(d), (Label{"Present", Tone::good}));
        QCOMPARE(salaryStatus("paid"), (Label{"Paid", Tone::good}));
        QCOMPARE(salaryStatus("approved"), (Label{"Approved", Tone::primary}));
        QCOMPARE(salaryStatus("none"), (Label{"Not calculated", Tone::neutral}));
        QCOMPARE(advanceMethodLabel("card"), std::optional<QString>("Card"));
        QVERIFY(!advanceMethodLabel("crypto"));
        QCOMPARE(todayStatusLabel("tushlikda"), (Label{"At lunch", Tone::warning}));
        QCOMPARE(todayStatusLabel("x"), (Label{"Not in", Tone::neutral}));
        // The tone is cut on the unrounded value: 90.0 is good, 89.6 amber, 69.9 bad, and no value
        // gives no tone.
        QCOMPARE(punctualityTone(89.6), std::optional<Tone>(Tone::warning)); // shown as 90 %, coloured amber
        QCOMPARE(punctualityTone(90.0), std::optional<Tone>(Tone::good));
        QCOMPARE(punctualityTone(69.9), std::optional<Tone>(Tone::bad));
        QVERIFY(!punctualityTone(std::nullopt));
    }

    void pageWindows_data() {
        QTest::addColumn<int>("current");
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("shown");
        // Every row keeps the first and last pages, and gaps become ellipses. Mid-range the
        // current page shows with one neighbour each side (page 6 of 11 gives 1 … 5 6 7 … 11),
        // while near either end a run of four pages is shown.
        QTest::newRow("one page") << 1 << 1 << "1";
        QTest::newRow("seven") << 4 << 7 << "1 2 3 4 5 6 7";
        QTest::newRow("middle of eleven") << 6 << 11 << "1 … 5 6 7 … 11";
        QTest::newRow("start") << 1 << 11 << "1 2 3 4 … 11";
        QTest::newRow("third") << 3 << 11 << "1 2 3 4 … 11";
        QTest::newRow("end") << 11 << 11 << "1 … 8 9 10 11";
        QTest::newRow("count minus two") << 9 << 11 << "1 … 8 9 10 11";
    }
    void pageWindows() {
        QFETCH(int, current);
        QFETCH(int, count);
        QFETCH(QString, shown);
        QStringList parts;
        for (const auto& n : pageWindow(current, count))
            parts << (n ? QString::number(*n) : QStringLiteral("…"));
        QCOMPARE(parts.join(' '), shown);
    }

    void statusRows() {
        OrdersStats o;
        // Zero-count statuses are dropped, and known codes come in a fixed order ahead of unknown
        // ones, so mystery ends up last.
        o.byStatus = {{"draft", {0, 0}}, {"mystery", {2, 5}}, {"new", {3, 10}}, {"ready", {1, 1}}};
        QStringList codes;
        for (const auto& r : orderStatusRows(o))
            codes << r.first;
        QCOMPARE(codes, QStringList({"new", "ready", "mystery"}));
    }

    void customRangeClamp() {
        // A range over 365 days has its start moved forward. Ending 31 March 2024, past the leap
        // day, the start becomes 1 April 2023.
        auto r = clampCustomRange(QDate(2023, 1, 1), QDate(2024, 3, 31));
        QCOMPARE(r.first, QDate(2023, 4, 1));
        QCOMPARE(r.first.daysTo(r.second), 365);
        r = clampCustomRange(QDate(2023, 3, 31), QDate(2024, 3, 30));
        QCOMPARE(r.first, QDate(2023, 3, 31)); // exactly 365 days: kept
    }

    void tooltipsAndTimes() {
        QCOMPARE(salaryTooltip(std::nullopt), QString());
        SalaryEstimate e;
        QCOMPARE(salaryTooltip(e), QString());
        e.basis = "By plan";
        e.month = "2024-05";
        e.base = 100;
        e.advances = 20;
        QCOMPARE(salaryTooltip(e),
                 QString("By plan\nMonth: May 2024\nBase salary: 100 UZS\nAdvances received: −20 UZS"));
        // 3333 s is 55.55 minutes, shown rounded as 56 min, while 29 s is shown as 0 h.
        QCOMPARE(fmtSeconds(3333), QString("56 min"));
        QCOMPARE(fmtSeconds(29), QString("0 h"));
    }
};

QTEST_GUILESS_MAIN(DashboardRulesTest)
#include "dashboard_rules_test.moc"
