/*
 * Checks the profile validation helpers against a fixed "today": per-field checks on a JSON
 * object, password strength and the password-change form, PINFL consistency hints and passport
 * expiry warnings. Before each slot, init resets the shared test environment and switches to
 * English, so every expected message is compared as literal English text. The data-driven slots
 * feed their rows into one shared check function.
 */
#include "profile/profile_validation.h"

#include "l10n/l10n.h"
#include "support/test_env.h"

#include <QTest>

namespace {
// A fixed date makes every "before today" or "in the future" rule repeatable: born 2024-05-20 is
// today and 2024-05-21 is tomorrow.
const QDate kToday(2024, 5, 20);
}

class ProfileValidationTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Runs before every test function, so the language set by one test cannot leak into the next.
    void init() {
        resetTestEnvironment();
        L10n::notifier().setValue(AppLang::en);
    }

    // Each row validates a one-key object, so a row tests one rule in isolation.
    void fields_data() {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("message"); // empty: valid
        // A single letter is below the 2-letter minimum.
        QTest::newRow("one letter") << "last_name"
                                    << "A"
                                    << "Last name must be 2–80 letters";
        // Uzbek apostrophe forms and hyphens count as name characters, so these names pass.
        QTest::newRow("uzbek apostrophe") << "last_name"
                                          << "O‘g‘li"
                                          << "";
        QTest::newRow("modifier apostrophe") << "first_name"
                                             << "Gʻayrat"
                                             << "";
        QTest::newRow("hyphenated") << "last_name"
                                    << "Karimova-Saidova"
                                    << "";
        QTest::newRow("cyrillic") << "first_name"
                                  << "Анвар"
                                  << "";
        QTest::newRow("digit") << "first_name"
                               << "Anvar2"
                               << "First name must be 2–80 letters";
        QTest::newRow("no letters") << "last_name"
                                    << ". -"
                                    << "Last name must be 2–80 letters";
        // 81 is one past the 80-letter maximum.
        QTest::newRow("81 letters") << "last_name" << QString(81, 'a') << "Last name must be 2–80 letters";
        QTest::newRow("empty last") << "last_name"
                                    << ""
                                    << "Last name is required";
        // An empty patronymic is accepted, while an empty last name is reported as required.
        QTest::newRow("empty patronymic") << "patronymic"
                                          << ""
                                          << "";
        // The lower bound is exclusive: 1930-01-01 fails and the next day passes.
        QTest::newRow("born 1930-01-01") << "birth_date"
                                         << "1930-01-01"
                                         << "Date of birth must be after 01.01.1930 and before today";
        QTest::newRow("born 1930-01-02") << "birth_date"
                                         << "1930-01-02"
                                         << "";
        // The upper bound is also exclusive: today fails and yesterday passes.
        QTest::newRow("born today") << "birth_date"
                                    << "2024-05-20"
                                    << "Date of birth must be after 01.01.1930 and before today";
        QTest::newRow("born yesterday") << "birth_date"
                                        << "2024-05-19"
                                        << "";
        // The text matches the DD.MM.YYYY form, but 31 February does not exist, so it gets the
        // format message rather than the range message.
        QTest::newRow("no such day") << "birth_date"
                                     << "31.02.2000"
                                     << "Invalid date (DD.MM.YYYY)";
        QTest::newRow("gender") << "gender"
                                << "x"
                                << "Select gender";
        // A domain with no dot is rejected.
        QTest::newRow("email single label") << "email"
                                            << "ali@pochta"
                                            << "Invalid email (e.g. name@example.com)";
        QTest::newRow("email ok") << "email"
                                  << "ali.v+1@pochta.uz"
                                  << "";
        // 139 letters plus "@example.com" (12 characters) is 151, one over the 150 limit.
        QTest::newRow("email 151") << "email" << QString(139, 'a') + "@example.com"
                                   << "Email must not exceed 150 characters";
        // 256 is one over the 255 limit.
        QTest::newRow("address 256") << "address" << QString(256, 'a')
                                     << "Address must not exceed 255 characters";
        // Lower-case letters are rejected here. The controller upper-cases them before validating
        // and sending.
        QTest::newRow("small series") << "passport_series"
                                      << "ad"
                                      << "Series — 2 Latin letters (e.g. AD)";
        QTest::newRow("short number") << "passport_number"
                                      << "123456"
                                      << "Passport number — 7 digits";
        QTest::newRow("pinfl 13") << "pinfl"
                                  << "1234567890123"
                                  << "PINFL — 14 digits";
        QTest::newRow("issuer 151") << "passport_issued_by" << QString(151, 'a')
                                    << "“Issued by” must not exceed 150 characters";
        // The issue date may be today but not tomorrow.
        QTest::newRow("issued today") << "passport_issued_at"
                                      << "2024-05-20"
                                      << "";
        QTest::newRow("issued tomorrow") << "passport_issued_at"
                                         << "2024-05-21"
                                         << "The issue date cannot be in the future";
        // A past expiry date is not a field error. Expiry is reported separately by
        // passportExpiryWarning.
        QTest::newRow("expired long ago") << "passport_expires_at"
                                          << "2001-01-01"
                                          << "";
    }
    // errors.value(key) returns an empty string when the key has no error, so an empty expected
    // message means the value was accepted. The size check ensures no other key was reported.
    void fields() {
        QFETCH(QString, key);
        QFETCH(QString, value);
        QFETCH(QString, message);
        const auto errors = validateProfile(QJsonObject{{key, value}}, kToday);
        QCOMPARE(errors.value(key), message);
        QVERIFY(errors.size() <= 1);
    }

    void onlyThePresentKeysAreChecked() {
        // Only the keys that are present are checked: absent names are not reported as required,
        // and an empty address is allowed.
        QVERIFY(validateProfile(QJsonObject{{"email", "a@b.uz"}, {"address", ""}}, kToday).isEmpty());
    }

    // Passport series and number must be given together or not at all. An expiry date equal to the
    // issue date is rejected, so expiry must be strictly later.
    void passportPairs() {
        auto e = validateProfile(QJsonObject{{"passport_series", "AD"}, {"passport_number", ""}}, kToday);
        QCOMPARE(e.value("passport_number"), QString("Enter the passport number"));
        e = validateProfile(QJsonObject{{"passport_series", ""}, {"passport_number", "1234567"}}, kToday);
        QCOMPARE(e.value("passport_series"), QString("Enter the passport series"));
        QVERIFY(
            validateProfile(QJsonObject{{"passport_series", ""}, {"passport_number", ""}}, kToday).isEmpty());
        e = validateProfile(
            QJsonObject{{"passport_issued_at", "2020-01-01"}, {"passport_expires_at", "2020-01-01"}}, kToday);
        QCOMPARE(e.value("passport_expires_at"), QString("The expiry date must be after the issue date"));
    }

    // Scores run from 0 to 4. "Aa1!" mixes capitals, letters, digits and a sign yet scores only 1,
    // so the rows show that length caps the score.
    void strength_data() {
        QTest::addColumn<QString>("password");
        QTest::addColumn<int>("score");
        QTest::newRow("empty") << "" << 0;
        QTest::newRow("eight small letters") << "abcdefgh" << 1;
        QTest::newRow("seven small and a digit") << "abcdefg1" << 2;
        QTest::newRow("capital small digit") << "Abcdefg1" << 3;
        QTest::newRow("twelve mixed") << "Abcdefghijk1" << 4;
        QTest::newRow("short with sign") << "Aa1!" << 1;
    }
    void strength() {
        QFETCH(QString, password);
        QFETCH(int, score);
        QCOMPARE(passwordStrength(password), score);
    }

    // Empty input reports current and next but not confirm. A new password equal to the current
    // one is rejected. A mismatch reports only confirm. An 8-character value with a leading space
    // fails the policy.
    void passwordForm() {
        auto e = validatePasswordChange("", "", "");
        QCOMPARE(e.keys(), QStringList({"current", "next"}));
        e = validatePasswordChange("secret123", "secret123", "secret123");
        QCOMPARE(e.value("next"), QString("The new password must differ from the current one"));
        e = validatePasswordChange("old", "newpass12", "newpass13");
        QCOMPARE(e.keys(), QStringList({"confirm"}));
        QVERIFY(validatePasswordChange("old", "newpass12", "newpass12").isEmpty());
        QVERIFY(!passwordMeetsPolicy(" 1234567"));
    }

    // pinflHint returns nothing when the PINFL agrees with the inputs and a message when it
    // disagrees. A null gender still allows the date to be checked. An empty birth date gives no
    // hint.
    void pinflHints() {
        const QString match = "30503901234567"; // odd first digit: a man; 050390
        QVERIFY(!pinflHint("1990-03-05", QString("male"), match));
        QCOMPARE(
            pinflHint("1990-03-05", QString("female"), match),
            std::optional<QString>("The PINFL does not match the date of birth or gender — please check"));
        QVERIFY(pinflHint("1990-03-06", std::nullopt, match).has_value());
        QVERIFY(!pinflHint("", std::nullopt, match));
        // A PINFL starting with 7, or one only 13 digits long, gives no hint even though the date
        // and gender disagree.
        QVERIFY(!pinflHint("1990-03-06", QString("female"), "70503901234567"));
        QVERIFY(!pinflHint("1990-03-06", QString("female"), "3050390123456"));
    }

    // Yesterday counts as expired and today as "0 days". The warning covers up to 90 days ahead;
    // day 91 and unparsable text give nothing.
    void expiry() {
        QCOMPARE(passportExpiryWarning(QString("2024-05-19"), kToday),
                 std::optional<QString>("The passport has expired — renew it and update the details"));
        QCOMPARE(passportExpiryWarning(QString("2024-05-20"), kToday),
                 std::optional<QString>("The passport expires in 0 days"));
        QCOMPARE(passportExpiryWarning(kToday.addDays(90).toString(Qt::ISODate), kToday),
                 std::optional<QString>("The passport expires in 90 days"));
        QVERIFY(!passportExpiryWarning(kToday.addDays(91).toString(Qt::ISODate), kToday));
        QVERIFY(!passportExpiryWarning(QString("soon"), kToday));
    }
};

QTEST_GUILESS_MAIN(ProfileValidationTest)
#include "profile_validation_test.moc"
