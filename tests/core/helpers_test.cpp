// Business clock, display formats, lenient JSON readers and the order-status vocabulary.

#include "core/clock.h"
#include "core/formats.h"
#include "core/json_read.h"
#include "core/status_vocab.h"
#include "l10n/l10n.h"
#include "support/test_env.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonObject>
#include <QLocale>
#include <QTest>

#include <cmath>
#include <ctime>
#include <limits>

namespace {

// The fields a business time must show, built without any time zone.
struct Fields {
    QDate date;
    QTime time;
};

// Builds a UTC instant. Seconds and milliseconds default to zero, so most rows give only hour and
// minute.
QDateTime utc(int y, int mo, int d, int h, int mi, int s = 0, int ms = 0) {
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s, ms), Qt::UTC);
}

// Checks the wall-clock fields and that the value is a proper business time (UTC+5, whole seconds).
void checkBusinessTime(const QDateTime& actual, const QDate& date, const QTime& time) {
    QVERIFY(actual.isValid());
    QCOMPARE(actual.date(), date);
    QCOMPARE(actual.time(), time);
    // The offset must be the fixed Tashkent one, not the machine's, which main sets to a zone with
    // summer time.
    QCOMPARE(actual.offsetFromUtc(), kTashkentOffsetSecs);
    QCOMPARE(actual.time().msec(), 0);
}

// The dash the display formatters return for missing or invalid input.
const QString kDash = QStringLiteral("—");

} // namespace

// QTest data columns travel through QVariant, so these types must be registered before they can be
// fetched.
Q_DECLARE_METATYPE(std::optional<double>)
Q_DECLARE_METATYPE(AppLang)

class HelpersTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() {
        // Whatever zone the run uses, it must not be Tashkent's fixed +5 by accident in the default run.
        qInfo("TZ=%s, local offset now %d s", qgetenv("TZ").constData(),
              QDateTime::currentDateTime().offsetFromUtc());
    }
    // Many expected strings below are English, so each test starts in English and switches
    // language only where a row asks for it.
    void init() { L10n::setLang(AppLang::en); }
    void cleanup() {
        // An empty function restores the real clock. The C locale undoes the German or Russian
        // defaults that the number tests set, so neither leaks into the next test.
        setInstantSource({});
        QLocale::setDefault(QLocale::c());
    }

    // --- business clock ---

    void tashkentNow_data() {
        // Each row gives an instant in some zone and the wall-clock date and time it must read as
        // in Tashkent, at UTC plus five hours. For example, 20:30 UTC plus 5 h is 01:30 on the
        // next day.
        QTest::addColumn<QDateTime>("instant");
        QTest::addColumn<QDate>("date");
        QTest::addColumn<QTime>("time");
        QTest::newRow("20:30 UTC is 01:30 next day")
            << utc(2025, 3, 5, 20, 30) << QDate(2025, 3, 6) << QTime(1, 30);
        QTest::newRow("year rolls over") << utc(2024, 12, 31, 19, 0) << QDate(2025, 1, 1) << QTime(0, 0);
        // 22:15 UTC on the 28th plus five hours lands on the 29th, which exists only in a leap
        // year.
        QTest::newRow("leap day") << utc(2024, 2, 28, 22, 15) << QDate(2024, 2, 29) << QTime(3, 15);
        // 04:59:59.999 UTC plus five hours is 09:59:59.999. The milliseconds are cut, giving
        // 09:59:59 and not 10:00:00.
        QTest::newRow("fraction dropped, not rounded")
            << utc(2025, 6, 1, 4, 59, 59, 999) << QDate(2025, 6, 1) << QTime(9, 59, 59);
        // An instant given in the machine's own zone (and in summer time where the zone has one).
        QTest::newRow("machine-local instant")
            << utc(2025, 7, 1, 12, 0).toLocalTime() << QDate(2025, 7, 1) << QTime(17, 0);
        // 02:30 at UTC-5 is 07:30 UTC, which reads 12:30 in Tashkent.
        QTest::newRow("instant with an offset")
            << QDateTime(QDate(2025, 3, 9), QTime(2, 30), Qt::OffsetFromUTC, -5 * 3600) << QDate(2025, 3, 9)
            << QTime(12, 30);
    }
    void tashkentNow() {
        QFETCH(QDateTime, instant);
        QFETCH(QDate, date);
        QFETCH(QTime, time);
        // setInstantSource replaces the clock that tashkentNow reads, so the row's instant becomes
        // "now" until cleanup clears it.
        setInstantSource([instant] { return instant; });
        // The clock path and the direct conversion of the same instant must agree on date, time,
        // offset and the dropped milliseconds.
        checkBusinessTime(::tashkentNow(), date, time);
        checkBusinessTime(toTashkent(instant), date, time);
    }

    void tashkentNowFollowsTheSystemClock() {
        // With the real clock, the result must fall within a second either side of two UTC
        // readings. QDateTime comparison compares instants, so the +5 offset does not disturb the
        // check.
        const QDateTime before = QDateTime::currentDateTimeUtc().addSecs(-1);
        const QDateTime now = ::tashkentNow();
        const QDateTime after = QDateTime::currentDateTimeUtc().addSecs(1);
        QCOMPARE(now.offsetFromUtc(), kTashkentOffsetSecs);
        QVERIFY(before <= now && now <= after);
        // The expected date is computed independently, by shifting UTC by the offset and taking
        // its date.
        QCOMPARE(now.date(), QDateTime::currentDateTimeUtc().addSecs(kTashkentOffsetSecs).date());
    }

    // An invalid input stays invalid rather than becoming some default time.
    void toTashkentOfInvalidIsInvalid() { QVERIFY(!toTashkent(QDateTime()).isValid()); }

    void businessTimesCompareAsInstants() {
        // 00:30 in Tashkent on 6 March is 19:30 UTC on 5 March: the same moment.
        const QDateTime t = tashkentDateTime(QDate(2025, 3, 6), QTime(0, 30));
        // QDateTime equality compares instants, so a Tashkent time equals its UTC counterpart.
        // addSecs and addDays keep the fixed offset, so the wall clock moves by exactly one hour
        // and one day.
        QCOMPARE(t, utc(2025, 3, 5, 19, 30));
        QCOMPARE(t.addSecs(3600).time(), QTime(1, 30));
        QCOMPARE(t.addDays(1).date(), QDate(2025, 3, 7));
    }

    // Text with a zone or offset is an instant and is converted to Tashkent time. Text without a
    // zone is taken as a Tashkent wall-clock time as written. Rows with ok false must produce no
    // value, and their date and time columns are ignored.
    void parseTs_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QDate>("date");
        QTest::addColumn<QTime>("time");
        const QDate mar5(2025, 3, 5);
        QTest::newRow("UTC instant crosses midnight")
            << "2025-03-05T19:30:00Z" << true << QDate(2025, 3, 6) << QTime(0, 30);
        QTest::newRow("no zone: taken as it is") << "2025-03-05T19:30:00" << true << mar5 << QTime(19, 30);
        QTest::newRow("date alone") << "2025-03-05" << true << mar5 << QTime(0, 0);
        QTest::newRow("blank before the time") << "2025-03-05 19:30:00" << true << mar5 << QTime(19, 30);
        QTest::newRow("no seconds") << "2025-03-05T08:05" << true << mar5 << QTime(8, 5);
        // The fraction is dropped, so 19:30:00.999999Z gives 00:30:00 and not a rounded-up second.
        QTest::newRow("fraction and Z")
            << "2025-03-05T19:30:00.999999Z" << true << QDate(2025, 3, 6) << QTime(0, 30);
        QTest::newRow("fraction without zone") << "2025-03-05T07:08:09.5" << true << mar5 << QTime(7, 8, 9);
        QTest::newRow("Tashkent offset") << "2025-03-05T10:00:00+05:00" << true << mar5 << QTime(10, 0);
        // 22:00 at -03:00 is 01:00 UTC the next day, which is 06:00 in Tashkent.
        QTest::newRow("negative offset")
            << "2025-03-05T22:00:00-03:00" << true << QDate(2025, 3, 6) << QTime(6, 0);
        // An offset written without a colon is accepted: 10:00 at +05:30 is 04:30 UTC, which is
        // 09:30 in Tashkent.
        QTest::newRow("basic offset") << "2025-03-05T10:00:00+0530" << true << mar5 << QTime(9, 30);
        // Lower-case t and z are accepted, so midnight UTC reads 05:00.
        QTest::newRow("lower-case z") << "2025-03-05t00:00:00z" << true << mar5 << QTime(5, 0);
        QTest::newRow("blanks around") << "  2025-03-05  " << true << mar5 << QTime(0, 0);
        // A wall-clock time that does not exist in New York (spring forward) is a normal Tashkent time.
        QTest::newRow("in a daylight-saving gap elsewhere")
            << "2025-03-09T02:30:00" << true << QDate(2025, 3, 9) << QTime(2, 30);
        QTest::newRow("empty") << "" << false << QDate() << QTime();
        QTest::newRow("blank") << "   " << false << QDate() << QTime();
        QTest::newRow("word") << "tomorrow" << false << QDate() << QTime();
        // An impossible day or hour fails rather than rolling over into the next month or day.
        QTest::newRow("no such day") << "2025-02-30" << false << QDate() << QTime();
        QTest::newRow("no such hour") << "2025-03-05T25:00:00" << false << QDate() << QTime();
        // A zone designator with no time part is rejected rather than read as midnight UTC.
        QTest::newRow("zone without a time") << "2025-03-05Z" << false << QDate() << QTime();
        QTest::newRow("trailing junk") << "2025-03-05T10:00:00Zabc" << false << QDate() << QTime();
        QTest::newRow("dd.mm.yyyy is not ISO") << "05.03.2025" << false << QDate() << QTime();
    }
    void parseTs() {
        QFETCH(QString, text);
        QFETCH(bool, ok);
        QFETCH(QDate, date);
        QFETCH(QTime, time);
        // Both overloads get the same text, and the JSON one must give exactly the same value as
        // the text one.
        const std::optional<QDateTime> fromText = ::parseTs(text);
        const std::optional<QDateTime> fromJson = ::parseTs(QJsonValue(text));
        QCOMPARE(fromText.has_value(), ok);
        QCOMPARE(fromJson.has_value(), ok);
        if (ok) {
            checkBusinessTime(*fromText, date, time);
            QCOMPARE(*fromJson, *fromText);
        }
    }

    // JSON values that are not text give no value instead of being turned into text first: null,
    // undefined, a bool and an array.
    void parseTsOfNonTextValues() {
        QVERIFY(!::parseTs(QJsonValue()).has_value());
        QVERIFY(!::parseTs(QJsonValue(QJsonValue::Undefined)).has_value());
        QVERIFY(!::parseTs(QJsonValue(true)).has_value());
        QVERIFY(!::parseTs(QJsonValue(QJsonArray{1, 2})).has_value());
    }

    void ymd() {
        QCOMPARE(::ymd(QDate(2025, 3, 5)), QStringLiteral("2025-03-05"));
        // The Tashkent date is used, so 23:59 stays on the last day of the year whatever the
        // machine's zone.
        QCOMPARE(::ymd(tashkentDateTime(QDate(2025, 12, 31), QTime(23, 59))), QStringLiteral("2025-12-31"));
        // Years below 1000 are zero-padded to four digits.
        QCOMPARE(::ymd(QDate(987, 1, 2)), QStringLiteral("0987-01-02"));
        // An invalid date gives an empty string, not the dash that the display formatters use.
        QCOMPARE(::ymd(QDate()), QString());
        // The round trip through the server's text keeps the date in every zone.
        QCOMPARE(::ymd(*::parseTs(QStringLiteral("2025-03-05T19:30:00Z"))), QStringLiteral("2025-03-06"));
    }

    // --- display formats ---

    void dateFormats() {
        // 09:07:59 shows as 09:07 because seconds are cut, not rounded up to 09:08.
        const QDateTime t = tashkentDateTime(QDate(2025, 3, 5), QTime(9, 7, 59));
        QCOMPARE(fmtDate(t), QStringLiteral("05.03.2025"));
        QCOMPARE(fmtDate(QDate(2025, 3, 5)), QStringLiteral("05.03.2025"));
        QCOMPARE(fmtDateShort(t), QStringLiteral("05.03"));
        QCOMPARE(fmtTime(t), QStringLiteral("09:07"));
        QCOMPARE(fmtDateTime(t), QStringLiteral("05.03.2025 09:07"));
        // The parsed 19:30Z instant shows in Tashkent time: 00:30 on the next day.
        QCOMPARE(fmtDateTime(::parseTs(QStringLiteral("2025-03-05T19:30:00Z"))),
                 QStringLiteral("06.03.2025 00:30"));

        // Each missing optional, invalid QDateTime or invalid QDate below must render as the dash.
        const std::optional<QDateTime> none;
        QCOMPARE(fmtDate(none), kDash);
        QCOMPARE(fmtDate(QDateTime()), kDash);
        QCOMPARE(fmtDate(QDate()), kDash);
        QCOMPARE(fmtDateShort(none), kDash);
        QCOMPARE(fmtTime(none), kDash);
        QCOMPARE(fmtDateTime(none), kDash);
        QCOMPARE(fmtDateTime(QDateTime()), kDash);
    }

    // Minutes become hours and minutes, with the minutes zero-padded and the hours unbounded. For
    // example, 6001 is 100 h and 1 min, so "100:01". Zero and negative values show the dash.
    void fmtHm_data() {
        QTest::addColumn<qint64>("minutes");
        QTest::addColumn<QString>("expected");
        QTest::newRow("zero") << qint64(0) << kDash;
        QTest::newRow("negative") << qint64(-5) << kDash;
        QTest::newRow("one minute") << qint64(1) << "0:01";
        QTest::newRow("75") << qint64(75) << "1:15";
        QTest::newRow("600") << qint64(600) << "10:00";
        QTest::newRow("over a day") << qint64(6001) << "100:01";
    }
    void fmtHm() {
        QFETCH(qint64, minutes);
        QFETCH(QString, expected);
        QCOMPARE(::fmtHm(minutes), expected);
    }

    // Each row names the table key and its h and m parameters, with -1 meaning the parameter is
    // not passed. Whole hours use fmt.h, under an hour uses fmt.m, and both parts use fmt.hm. Zero
    // and negative inputs give "0 h".
    void fmtHoursLong_data() {
        QTest::addColumn<qint64>("minutes");
        QTest::addColumn<QString>("english");
        QTest::addColumn<QString>("key");
        QTest::addColumn<qint64>("h");
        QTest::addColumn<qint64>("m");
        QTest::newRow("zero") << qint64(0) << "0 h"
                              << "fmt.h" << qint64(0) << qint64(-1);
        QTest::newRow("negative") << qint64(-30) << "0 h"
                                  << "fmt.h" << qint64(0) << qint64(-1);
        QTest::newRow("59") << qint64(59) << "59 min"
                            << "fmt.m" << qint64(-1) << qint64(59);
        QTest::newRow("120") << qint64(120) << "2 h"
                             << "fmt.h" << qint64(2) << qint64(-1);
        QTest::newRow("125") << qint64(125) << "2 h 5 min"
                             << "fmt.hm" << qint64(2) << qint64(5);
    }
    void fmtHoursLong() {
        QFETCH(qint64, minutes);
        QFETCH(QString, english);
        QFETCH(QString, key);
        QFETCH(qint64, h);
        QFETCH(qint64, m);
        // This first check runs in English, which init set.
        QCOMPARE(::fmtHoursLong(minutes), english);
        TrParams params;
        if (h >= 0)
            params.append({QStringLiteral("h"), h});
        if (m >= 0)
            params.append({QStringLiteral("m"), m});
        // In every language the result must equal the table text built from the same key and
        // parameters, and no placeholder brace may be left unfilled.
        for (AppLang lang : applang::all) {
            L10n::setLang(lang);
            const QString expected = l10n::tr(key, params);
            QVERIFY(!expected.contains(QLatin1Char('{')));
            QCOMPARE(::fmtHoursLong(minutes), expected);
        }
    }

    // Days are split into 365-day years and 30-day months. 45 is 1 month 15 days. 400 is 1 year
    // plus 35 days, so 1 month with the days dropped. 364 is 12 months 4 days, because it falls
    // short of a year. 759 is 2 years 29 days; 29 makes no month, so only "2 years" remains.
    void fmtTenure_data() {
        QTest::addColumn<AppLang>("lang");
        QTest::addColumn<qint64>("days");
        QTest::addColumn<QString>("expected");
        QTest::newRow("today") << AppLang::en << qint64(0) << "started today";
        QTest::newRow("negative") << AppLang::en << qint64(-3) << "started today";
        QTest::newRow("one day") << AppLang::en << qint64(1) << "1 day";
        QTest::newRow("45") << AppLang::en << qint64(45) << "1 month 15 days";
        QTest::newRow("one year exactly") << AppLang::en << qint64(365) << "1 year";
        QTest::newRow("400") << AppLang::en << qint64(400) << "1 year 1 month";
        QTest::newRow("759: days dropped after a year") << AppLang::en << qint64(759) << "2 years";
        QTest::newRow("364") << AppLang::en << qint64(364) << "12 months 4 days";
        // Russian picks the plural form from the number, as the 45, 22 and 5-year rows show. 22
        // and 2 take the form for numbers ending in 2 to 4; 15 and 5 take the form for 5 and
        // above.
        QTest::newRow("ru 45") << AppLang::ru << qint64(45) << "1 месяц 15 дней";
        QTest::newRow("ru 22") << AppLang::ru << qint64(22) << "22 дня";
        QTest::newRow("ru 5 years 2 months") << AppLang::ru << qint64(5 * 365 + 60) << "5 лет 2 месяца";
        QTest::newRow("uz 400") << AppLang::uz << qint64(400) << "1 yil 1 oy";
    }
    void fmtTenure() {
        QFETCH(AppLang, lang);
        QFETCH(qint64, days);
        QFETCH(QString, expected);
        L10n::setLang(lang);
        QCOMPARE(::fmtTenure(days), expected);
    }

    // Zero days must use the fmt.tenureToday text in each language rather than a fixed English
    // string.
    void fmtTenureTodayUsesTheTable() {
        for (AppLang lang : applang::all) {
            L10n::setLang(lang);
            QCOMPARE(::fmtTenure(0), l10n::tr(QStringLiteral("fmt.tenureToday")));
        }
    }

    // Shared parts are written once. One day gives a single date. The same month gives a day range
    // joined by an unspaced dash. The same year gives two day-month parts joined by a spaced dash.
    // Different years give two full dates. A missing end gives the dash.
    void fmtRangeHuman_data() {
        QTest::addColumn<AppLang>("lang");
        QTest::addColumn<QDate>("from");
        QTest::addColumn<QDate>("to");
        QTest::addColumn<QString>("expected");
        QTest::newRow("one day") << AppLang::en << QDate(2025, 3, 5) << QDate(2025, 3, 5) << "5 March 2025";
        QTest::newRow("same month") << AppLang::en << QDate(2025, 3, 3) << QDate(2025, 3, 9)
                                    << "3–9 March 2025";
        QTest::newRow("same year") << AppLang::en << QDate(2025, 2, 28) << QDate(2025, 3, 3)
                                   << "28 February – 3 March 2025";
        QTest::newRow("across years")
            << AppLang::en << QDate(2024, 12, 30) << QDate(2025, 1, 2) << "30 December 2024 – 2 January 2025";
        // Russian uses the genitive month name after a day number.
        QTest::newRow("ru genitive") << AppLang::ru << QDate(2025, 3, 3) << QDate(2025, 3, 9)
                                     << "3–9 марта 2025";
        QTest::newRow("ru same year")
            << AppLang::ru << QDate(2025, 2, 28) << QDate(2025, 3, 3) << "28 февраля – 3 марта 2025";
        QTest::newRow("uz") << AppLang::uz << QDate(2025, 5, 1) << QDate(2025, 5, 1) << "1 may 2025";
        QTest::newRow("missing end") << AppLang::en << QDate(2025, 5, 1) << QDate() << kDash;
    }
    void fmtRangeHuman() {
        QFETCH(AppLang, lang);
        QFETCH(QDate, from);
        QFETCH(QDate, to);
        QFETCH(QString, expected);
        L10n::setLang(lang);
        QCOMPARE(::fmtRangeHuman(from, to), expected);
        // The QDateTime overload must give the same text even when the start is late in the day,
        // so only the Tashkent calendar date counts.
        if (from.isValid() && to.isValid())
            QCOMPARE(::fmtRangeHuman(tashkentDateTime(from, QTime(23, 59)), tashkentDateTime(to)), expected);
    }

    // A year and month are read from the start of the trimmed text, so a full date works too; for
    // example, 2025-11-15 gives November 2025. Russian uses the nominative month name here.
    // Anything that does not read as a year and a month from 1 to 12 is returned as written. Null
    // or blank text gives the dash.
    void fmtMonthKey_data() {
        QTest::addColumn<AppLang>("lang");
        QTest::addColumn<QJsonValue>("value");
        QTest::addColumn<QString>("expected");
        QTest::newRow("en") << AppLang::en << QJsonValue("2025-03") << "March 2025";
        QTest::newRow("ru nominative") << AppLang::ru << QJsonValue("2025-03") << "Март 2025";
        QTest::newRow("uz") << AppLang::uz << QJsonValue("2025-03") << "Mart 2025";
        QTest::newRow("full date") << AppLang::en << QJsonValue("2025-11-15") << "November 2025";
        QTest::newRow("blanks around") << AppLang::en << QJsonValue(" 2025-01 ") << "January 2025";
        QTest::newRow("short text") << AppLang::en << QJsonValue("2025") << "2025";
        QTest::newRow("number short") << AppLang::en << QJsonValue(2025) << "2025";
        QTest::newRow("month not a number") << AppLang::en << QJsonValue("2025-xx") << "2025-xx";
        QTest::newRow("year not a number") << AppLang::en << QJsonValue("abcd-03") << "abcd-03";
        QTest::newRow("month out of range") << AppLang::en << QJsonValue("2025-13") << "2025-13";
        QTest::newRow("month zero") << AppLang::en << QJsonValue("2025-00") << "2025-00";
        // A sign before the month is rejected, even though a plain integer parse would read +3 as
        // 3.
        QTest::newRow("signed month") << AppLang::en << QJsonValue("2025-+3") << "2025-+3";
        QTest::newRow("none") << AppLang::en << QJsonValue() << kDash;
        QTest::newRow("empty") << AppLang::en << QJsonValue("  ") << kDash;
    }
    void fmtMonthKey() {
        QFETCH(AppLang, lang);
        QFETCH(QJsonValue, value);
        QFETCH(QString, expected);
        L10n::setLang(lang);
        QCOMPARE(::fmtMonthKey(value), expected);
    }

    // Amounts are rounded half away from zero to a whole number and grouped by threes with a
    // space. 999.5 rounds to 1000, which then needs a group, giving "1 000". Missing, NaN and
    // infinite amounts give 0, and -0.4 rounds to zero without a minus sign.
    void fmtMoneyNum_data() {
        QTest::addColumn<std::optional<double>>("amount");
        QTest::addColumn<QString>("expected");
        QTest::newRow("none") << std::optional<double>() << "0";
        QTest::newRow("zero") << std::optional<double>(0.0) << "0";
        QTest::newRow("half up to a new group") << std::optional<double>(999.5) << "1 000";
        QTest::newRow("spec million") << std::optional<double>(1234567.5) << "1 234 568";
        QTest::newRow("negative") << std::optional<double>(-1500) << "-1 500";
        QTest::newRow("negative half away from zero") << std::optional<double>(-2.5) << "-3";
        QTest::newRow("positive half away from zero") << std::optional<double>(2.5) << "3";
        QTest::newRow("small negative is zero") << std::optional<double>(-0.4) << "0";
        QTest::newRow("below a half") << std::optional<double>(0.49) << "0";
        QTest::newRow("three digits") << std::optional<double>(100) << "100";
        QTest::newRow("four digits") << std::optional<double>(1000) << "1 000";
        QTest::newRow("billions") << std::optional<double>(12345678901.0) << "12 345 678 901";
        // 1e20 lies beyond the qint64 range of about 9.2e18, so the expected text needs grouping
        // past what a 64-bit integer can hold.
        QTest::newRow("beyond 64-bit") << std::optional<double>(1e20) << "100 000 000 000 000 000 000";
        QTest::newRow("nan") << std::optional<double>(std::numeric_limits<double>::quiet_NaN()) << "0";
        QTest::newRow("infinity") << std::optional<double>(std::numeric_limits<double>::infinity()) << "0";
    }
    void fmtMoneyNum() {
        QFETCH(std::optional<double>, amount);
        QFETCH(QString, expected);
        QCOMPARE(::fmtMoneyNum(amount), expected);
        // The machine's locale has no say in the grouping.
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        QCOMPARE(::fmtMoneyNum(amount), expected);
        // The German and Russian defaults each use their own grouping characters, so either would
        // change the text if the formatter took separators from the default locale.
        QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
        QCOMPARE(::fmtMoneyNum(amount), expected);
    }

    void fmtMoney_data() {
        QTest::addColumn<AppLang>("lang");
        QTest::addColumn<QString>("expected");
        QTest::newRow("uz") << AppLang::uz << QStringLiteral("1 500 soʻm");
        QTest::newRow("ru") << AppLang::ru << QStringLiteral("1 500 сум");
        QTest::newRow("en") << AppLang::en << QStringLiteral("1 500 UZS");
    }
    void fmtMoney() {
        QFETCH(AppLang, lang);
        QFETCH(QString, expected);
        L10n::setLang(lang);
        // 1499.5 rounds half up to 1 500 and takes the currency word of the current language.
        QCOMPARE(::fmtMoney(1499.5), expected);
        // A missing amount is 0 followed by the same currency word that Fmt::currency() gives for
        // the current language.
        QCOMPARE(::fmtMoney(std::nullopt), QStringLiteral("0 ") + Fmt::currency());
    }

    // --- lenient JSON readers ---

    void toStr_data() {
        // Text is trimmed at both ends only. Empty or blank text counts as absent, as null and
        // undefined do. Numbers are written without a trailing .0 or an exponent, so
        // 9007199254740991, the largest integer a double holds exactly, comes out in full. A bool
        // gives its JSON word.
        QTest::addColumn<QJsonValue>("value");
        QTest::addColumn<bool>("present");
        QTest::addColumn<QString>("expected");
        QTest::newRow("trimmed") << QJsonValue("  abc \n") << true << "abc";
        QTest::newRow("inner blanks kept") << QJsonValue(" a  b ") << true << "a  b";
        QTest::newRow("empty") << QJsonValue("") << false << "";
        QTest::newRow("blank") << QJsonValue(" \t ") << false << "";
        QTest::newRow("null") << QJsonValue() << false << "";
        QTest::newRow("undefined") << QJsonValue(QJsonValue::Undefined) << false << "";
        QTest::newRow("whole number") << QJsonValue(12) << true << "12";
        QTest::newRow("number written with a fraction") << QJsonValue(12.0) << true << "12";
        QTest::newRow("fraction") << QJsonValue(12.5) << true << "12.5";
        QTest::newRow("negative") << QJsonValue(-3) << true << "-3";
        QTest::newRow("zero") << QJsonValue(0) << true << "0";
        QTest::newRow("large id") << QJsonValue(double(9007199254740991LL)) << true << "9007199254740991";
        QTest::newRow("bool") << QJsonValue(false) << true << "false";
    }
    void toStr() {
        QFETCH(QJsonValue, value);
        QFETCH(bool, present);
        QFETCH(QString, expected);
        const std::optional<QString> text = ::toStr(value);
        QCOMPARE(text.has_value(), present);
        if (present)
            QCOMPARE(*text, expected);
    }

    void toStrReadsAFieldOfAMap() {
        const QJsonObject record{{"name", " Ali "}, {"id", 7}};
        // A const QJsonObject returns an undefined value for a missing key, and toStr treats that
        // as absent.
        QCOMPARE(::toStr(record["name"]), std::optional<QString>(QStringLiteral("Ali")));
        QCOMPARE(::toStr(record["id"]), std::optional<QString>(QStringLiteral("7")));
        QVERIFY(!::toStr(record["missing"]).has_value());
    }

    void numbers_data() {
        QTest::addColumn<QJsonValue>("value");
        QTest::addColumn<double>("asDouble");
        QTest::addColumn<qint64>("asInt");
        QTest::newRow("number") << QJsonValue(7.25) << 7.25 << qint64(7);
        QTest::newRow("text 12.6") << QJsonValue("12.6") << 12.6 << qint64(13);
        QTest::newRow("text with blanks") << QJsonValue("  7 ") << 7.0 << qint64(7);
        QTest::newRow("half away from zero") << QJsonValue(2.5) << 2.5 << qint64(3);
        QTest::newRow("negative half away from zero") << QJsonValue("-2.5") << -2.5 << qint64(-3);
        QTest::newRow("exponent") << QJsonValue("1e3") << 1000.0 << qint64(1000);
        QTest::newRow("word") << QJsonValue("abc") << 0.0 << qint64(0);
        QTest::newRow("empty text") << QJsonValue("") << 0.0 << qint64(0);
        QTest::newRow("grouped digits are not a number") << QJsonValue("1,234") << 0.0 << qint64(0);
        QTest::newRow("decimal comma is not a number") << QJsonValue("12,5") << 0.0 << qint64(0);
        QTest::newRow("number then junk") << QJsonValue("12abc") << 0.0 << qint64(0);
        QTest::newRow("NaN text") << QJsonValue("NaN") << 0.0 << qint64(0);
        QTest::newRow("infinity text") << QJsonValue("inf") << 0.0 << qint64(0);
        QTest::newRow("null") << QJsonValue() << 0.0 << qint64(0);
        QTest::newRow("undefined") << QJsonValue(QJsonValue::Undefined) << 0.0 << qint64(0);
        QTest::newRow("bool") << QJsonValue(true) << 0.0 << qint64(0);
        QTest::newRow("list") << QJsonValue(QJsonArray{1}) << 0.0 << qint64(0);
        QTest::newRow("map") << QJsonValue(QJsonObject{{"a", 1}}) << 0.0 << qint64(0);
        QTest::newRow("large integer") << QJsonValue(5e12) << 5e12 << qint64(5000000000000LL);
        // Values outside the qint64 range clamp to its limits instead of overflowing.
        QTest::newRow("too large for an integer")
            << QJsonValue(1e300) << 1e300 << std::numeric_limits<qint64>::max();
        QTest::newRow("too small for an integer")
            << QJsonValue("-1e300") << -1e300 << std::numeric_limits<qint64>::min();
    }
    void numbers() {
        QFETCH(QJsonValue, value);
        QFETCH(double, asDouble);
        QFETCH(qint64, asInt);
        QCOMPARE(::toDouble(value), asDouble);
        QCOMPARE(::toInt(value), asInt);
        // Independent of the machine's locale (a German locale reads "12,5" as a number).
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        QCOMPARE(::toDouble(value), asDouble);
    }

    // Only an actual JSON object comes back. An array holding an object, JSON text of an object,
    // null and a missing key each give an empty object.
    void asMap() {
        const QJsonObject inner{{"id", 1}, {"name", "x"}};
        QCOMPARE(::asMap(QJsonValue(inner)), inner);
        QVERIFY(::asMap(QJsonValue(QJsonArray{inner})).isEmpty());
        QVERIFY(::asMap(QJsonValue("{\"id\":1}")).isEmpty());
        QVERIFY(::asMap(QJsonValue()).isEmpty());
        QVERIFY(::asMap(QJsonObject{}["missing"]).isEmpty());
    }

    void asMapList() {
        const QJsonObject a{{"id", 1}};
        const QJsonObject b{{"id", 2}};
        // asMapList keeps only the object elements of an array, in order. It skips numbers,
        // strings, null and nested arrays, even when those arrays contain objects.
        const QList<QJsonObject> both = ::asMapList(QJsonArray{a, 5, "x", QJsonValue(), QJsonArray{b}, b});
        QCOMPARE(both.size(), 2);
        QCOMPARE(both.at(0), a);
        QCOMPARE(both.at(1), b);
        // A lone object, a missing value or an array with no objects gives an empty list.
        QVERIFY(::asMapList(QJsonValue(a)).isEmpty());
        QVERIFY(::asMapList(QJsonValue()).isEmpty());
        QVERIFY(::asMapList(QJsonArray{1, 2}).isEmpty());
    }

    // --- order-status vocabulary ---

    void statusCodesInOrder() {
        // Fixes the exact spelling and order of the known codes.
        // everyKnownStatusHasATextInEveryLanguage walks this same list.
        const QStringList expected{"draft",
                                   "new",
                                   "calculating",
                                   "design",
                                   "design_approval",
                                   "manager_approval",
                                   "finance_approval",
                                   "prepress",
                                   "production_queue",
                                   "in_production",
                                   "quality_check",
                                   "ready",
                                   "delivery",
                                   "completed",
                                   "rework",
                                   "on_hold",
                                   "cancelled"};
        QCOMPARE(orderStatusCodes(), expected);
    }

    void statusColor_data() {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QColor>("color");
        // Colours are 24-bit RGB values, and neighbouring statuses share a colour. Any code
        // outside the list falls back to the primary colour, and exact spelling counts: an empty
        // code, another letter case or a leading blank all fall back too.
        const QColor amber(0xD97706), primary(0x1F5FE0), shop(0x2563EB), green(0x16A34A), red(0xDC2626),
            grey(0x8A94A6);
        const QList<QPair<const char*, QColor>> rows{{"draft", amber},
                                                     {"new", amber},
                                                     {"calculating", primary},
                                                     {"design", primary},
                                                     {"design_approval", primary},
                                                     {"manager_approval", primary},
                                                     {"finance_approval", primary},
                                                     {"prepress", shop},
                                                     {"production_queue", shop},
                                                     {"in_production", shop},
                                                     {"quality_check", shop},
                                                     {"ready", green},
                                                     {"delivery", green},
                                                     {"completed", green},
                                                     {"rework", red},
                                                     {"on_hold", grey},
                                                     {"cancelled", grey},
                                                     {"archived", primary},
                                                     {"", primary},
                                                     {"Ready", primary},
                                                     {" ready", primary}};
        // The empty code gets the readable row name "(empty)" instead of a blank one.
        for (const auto& row : rows)
            QTest::newRow(row.first[0] ? row.first : "(empty)")
                << QString::fromLatin1(row.first) << row.second;
    }
    void statusColor() {
        QFETCH(QString, code);
        QFETCH(QColor, color);
        QCOMPARE(::statusColor(code), color);
    }

    // Known codes are labelled from the st. entries in the current language. Unknown, empty or
    // differently cased codes come back unchanged. A code that already looks like a key is not
    // looked up as one, so st.ready stays as written.
    void statusLabel_data() {
        QTest::addColumn<AppLang>("lang");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("expected");
        QTest::newRow("ru in_production") << AppLang::ru << "in_production"
                                          << "В печати";
        QTest::newRow("en finance_approval") << AppLang::en << "finance_approval"
                                             << "With accounting";
        QTest::newRow("en prepress") << AppLang::en << "prepress"
                                     << "CTP / Die";
        QTest::newRow("unknown code shown raw") << AppLang::en << "archived"
                                                << "archived";
        QTest::newRow("empty code") << AppLang::ru << ""
                                    << "";
        QTest::newRow("other letter case shown raw") << AppLang::en << "Ready"
                                                     << "Ready";
        QTest::newRow("a key-like code is not looked up") << AppLang::en << "st.ready"
                                                          << "st.ready";
    }
    void statusLabel() {
        QFETCH(AppLang, lang);
        QFETCH(QString, code);
        QFETCH(QString, expected);
        L10n::setLang(lang);
        QCOMPARE(::statusLabel(code), expected);
    }

    // rawText returns the table entry for one language as it stands, so a missing or empty text
    // fails with the language code and the status in the message.
    void everyKnownStatusHasATextInEveryLanguage() {
        for (AppLang lang : applang::all) {
            for (const QString& code : orderStatusCodes()) {
                const std::optional<QString> raw = L10n::rawText(lang, QStringLiteral("st.") + code);
                QVERIFY2(raw && !raw->isEmpty(), qPrintable(applang::code(lang) + ": " + code));
            }
        }
    }
};

// A custom main replaces QTEST_MAIN so that TZ can be set before anything reads the time zone.
int main(int argc, char** argv) {
    // Run in a zone far from Tashkent with daylight saving, unless the test run chose one.
    if (qEnvironmentVariableIsEmpty("TZ"))
        qputenv("TZ", "EST5EDT,M3.2.0,M11.1.0");
    // tzset makes the C library reread TZ after it has been changed within the process.
    tzset();
    QCoreApplication app(argc, argv);
    // Runs once, before the application's tests start.
    resetTestEnvironment();
    HelpersTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "helpers_test.moc"
