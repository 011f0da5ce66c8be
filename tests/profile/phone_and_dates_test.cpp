/*
 * Tests the phone helpers and the date conversions in phone_and_dates. Each phone row gives the
 * input, the nine local digits UzPhoneFormatter extracts, and what normalizePhone returns. The
 * date checks cover wire format (yyyy-MM-dd), display format (dd.MM.yyyy) and the Tashkent
 * calendar day of a UTC instant.
 */
#include "profile/phone_and_dates.h"

#include <QTest>

class PhoneAndDatesTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void phones_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("local");
        QTest::addColumn<QString>("normalized");
        // The masked, bare nine-digit and twelve-digit (998-prefixed) forms all normalize to +998
        // followed by the nine local digits.
        QTest::newRow("masked") << "+998 90 123 45 67"
                                << "901234567"
                                << "+998901234567";
        QTest::newRow("bare nine") << "901234567"
                                   << "901234567"
                                   << "+998901234567";
        QTest::newRow("twelve") << "998901234567"
                                << "901234567"
                                << "+998901234567";
        // The foreign number's digits 79123456789 keep their last nine as local digits, while
        // normalization leaves the text as typed.
        QTest::newRow("foreign") << "+7 912 345 67 89"
                                 << "123456789"
                                 << "+7 912 345 67 89";
        // Too few digits: normalization only trims the surrounding blanks.
        QTest::newRow("short") << " 90 12 "
                               << "9012"
                               << "90 12";
    }
    void phones() {
        QFETCH(QString, text);
        QFETCH(QString, local);
        QFETCH(QString, normalized);
        QCOMPARE(UzPhoneFormatter::localDigits(text), local);
        QCOMPARE(normalizePhone(text), normalized);
    }

    void maskAndEditing() {
        QCOMPARE(UzPhoneFormatter::display(QString("998901234567")), QString("+998 90 123 45 67"));
        QCOMPARE(UzPhoneFormatter::display(QString("  ")), QString());
        QCOMPARE(UzPhoneFormatter::display(std::nullopt), QString());
        // Typing into an empty field applies the +998 mask to the new digits.
        QCOMPARE(UzPhoneFormatter::reformat("", "9012"), QString("+998 90 12"));
        // Deleting only the blank before "1" takes the last digit with it.
        QCOMPARE(UzPhoneFormatter::reformat("+998 90 1", "+998 901"), QString("+998 90"));
        // An edit that ends on a formatted value is kept as it is.
        QCOMPARE(UzPhoneFormatter::reformat("+998 90 1", "+998 90"), QString("+998 90"));
        QCOMPARE(UzPhoneFormatter::reformat("+998 90 12", "+998 90 12"), QString("+998 90 12"));
    }

    void dates() {
        QCOMPARE(parseWireDate(QString("2024-02-29")), std::optional<QDate>(QDate(2024, 2, 29)));
        // Impossible calendar dates are refused: 2023 has no 29 February, and there is no month
        // 13.
        QVERIFY(!parseWireDate(QString("2023-02-29")));
        QVERIFY(!parseWireDate(QString("2024-13-01")));
        QCOMPARE(wireToDisplayDate(QString("2024-03-05T10:00:00Z")), QString("05.03.2024"));
        // Text that does not parse is passed through unchanged, in both directions.
        QCOMPARE(wireToDisplayDate(QString("soon")), QString("soon"));
        QCOMPARE(displayToWireDate(" 05.03.2024 "), QString("2024-03-05"));
        QCOMPARE(displayToWireDate("31.02.2000"), QString("31.02.2000"));
        // 20:00 UTC plus five hours is 01:00 on 1 April in Tashkent.
        QCOMPARE(tashkentToday(QDateTime(QDate(2024, 3, 31), QTime(20, 0), Qt::UTC)), QDate(2024, 4, 1));
    }
};

QTEST_GUILESS_MAIN(PhoneAndDatesTest)
#include "phone_and_dates_test.moc"
