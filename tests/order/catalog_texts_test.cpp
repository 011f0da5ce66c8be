// Texts in an explicit language, plural forms and the stored catalogue language.

#include "order/catalog_texts.h"

#include "platform/prefs.h"
#include "support/test_env.h"

#include <QTest>

#include <stdexcept>

// Qt Test calls init before every test function, so each test starts from resetTestEnvironment()
// rather than from what an earlier test left behind.
class CatalogTextsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init() { resetTestEnvironment(); }
    void explicitLanguage();
    void placeholders();
    void plurals_data();
    void plurals();
    void moduleCount();
    void interfacePlural_data();
    void interfacePlural();
    void pipeInValue();
    void saveLanguage();
};

// trIn chooses the table from the code it is given. The cases below pin down that choice and the
// fallback for a key that is in no table.
void CatalogTextsTest::explicitLanguage() {
    const QString key = QStringLiteral("o.wiz.selectModule");
    QCOMPARE(trIn("ru", key), QStringLiteral("Выберите модуль"));
    QCOMPARE(trIn("en", key), QStringLiteral("Select a module"));
    // Codes are exact: anything but "ru" and "en" reads the Uzbek table.
    QCOMPARE(trIn("RU", key), QStringLiteral("Modul tanlang"));
    QCOMPARE(trIn("de", key), QStringLiteral("Modul tanlang"));
    // A key missing from the chosen table comes back as the key text itself, not as an empty
    // string.
    QCOMPARE(trIn("en", "no.such.key"), QStringLiteral("no.such.key"));
    // The interface language plays no part.
    L10n::setLang(AppLang::en);
    // The English interface language set just above does not change the Uzbek result.
    QCOMPARE(trIn("uz", key), QStringLiteral("Modul tanlang"));
}

// A {name} placeholder is filled only from a value under that exact name. With no values, or with
// values under other names, it stays as written. A null QVariant fills it with an empty string.
void CatalogTextsTest::placeholders() {
    QCOMPARE(trIn("en", "o.new.moduleChip", {{"name", "Box"}}), QStringLiteral("Module: Box"));
    QCOMPARE(trIn("en", "o.new.moduleChip"), QStringLiteral("Module: {name}"));
    QCOMPARE(trIn("en", "o.new.moduleChip", {{"other", 1}}), QStringLiteral("Module: {name}"));
    QCOMPARE(trIn("en", "o.new.moduleChip", {{"name", QVariant()}}), QStringLiteral("Module: "));
}

void CatalogTextsTest::plurals_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("n");
    QTest::addColumn<QString>("expected");
    // With two forms, 1 and -1 take the first and 0 takes the second, so the sign does not decide
    // the form.
    QTest::newRow("two, one") << "a|b" << 1 << "a";
    QTest::newRow("two, minus one") << "a|b" << -1 << "a";
    QTest::newRow("two, zero") << "a|b" << 0 << "b";
    // 21 ends in 1 outside the teens and takes the first form. 24 ends in 4 outside the teens and
    // takes the second. 12 is in the teens and takes the third.
    QTest::newRow("three, 21") << "x|y|z" << 21 << "x";
    QTest::newRow("three, 24") << "x|y|z" << 24 << "y";
    QTest::newRow("three, 12") << "x|y|z" << 12 << "z";
    QTest::newRow("none") << "plain" << 5 << "plain";
    // Text with four parts is not treated as plural forms and comes back whole.
    QTest::newRow("four parts") << "a|b|c|d" << 1 << "a|b|c|d";
}

void CatalogTextsTest::plurals() {
    QFETCH(QString, text);
    QFETCH(int, n);
    QFETCH(QString, expected);
    QCOMPARE(pickPlural(text, n), expected);
}

void CatalogTextsTest::moduleCount() {
    QCOMPARE(trInN("en", 1), QStringLiteral("1 module"));
    QCOMPARE(trInN("en", 0), QStringLiteral("0 modules"));
    QCOMPARE(trInN("en", 2), QStringLiteral("2 modules"));
    // For Russian, a count of 5 picks the form that reads "Модулей", and the number goes after it.
    QCOMPARE(trInN("ru", 5), QStringLiteral("Модулей: 5"));
    QCOMPARE(trInN("uz", 3), QStringLiteral("3 ta modul"));
}

void CatalogTextsTest::interfacePlural_data() {
    QTest::addColumn<int>("n");
    QTest::addColumn<int>("form");
    // form is the index into the three Russian forms: 0 for 1 and 21, 1 for 3 and 24, 2 for the
    // teens, 25 and 0. Negative counts land in the same form as the positive ones.
    for (int n : {1, 21, -21})
        QTest::addRow("%d one", n) << n << 0;
    for (int n : {3, 24, -3})
        QTest::addRow("%d few", n) << n << 1;
    for (int n : {11, 12, 25, 0})
        QTest::addRow("%d many", n) << n << 2;
}

void CatalogTextsTest::interfacePlural() {
    QFETCH(int, n);
    QFETCH(int, form);
    L10n::setLang(AppLang::ru);
    // The expected text is built from the raw catalogue entry plus {n}, so the test does not
    // depend on the Russian wording. Only the choice of form is checked.
    const QStringList forms = L10n::rawText(AppLang::ru, "o.cust.hitOrders")->split('|');
    QCOMPARE(forms.size(), 3);
    QCOMPARE(trN("o.cust.hitOrders", n), QString(forms[form]).replace("{n}", QString::number(n)));
}

// In the first case, "a|b" makes the filled text four parts long, and, as the "four parts" row in
// plurals shows, such text comes back whole. In the second case the count 1 still picks the
// singular "part", while the shown number comes from "n".
void CatalogTextsTest::pipeInValue() {
    L10n::setLang(AppLang::en);
    // The values go in before the text is split: a "|" inside a value adds a part.
    QCOMPARE(trN("o.new.sheetGrid", 2, {{"cols", "a|b"}, {"rows", 1}}),
             QStringLiteral("Sheet a|b × 1 = 2 part|Sheet a|b × 1 = 2 parts"));
    // A given "n" wins over the count.
    QCOMPARE(trN("o.new.sheetGrid", 1, {{"n", 7}, {"cols", 1}, {"rows", 1}}),
             QStringLiteral("Sheet 1 × 1 = 7 part"));
}

// saveLanguage writes "module_catalog_language". A code it rejects throws std::invalid_argument
// and leaves the stored "ru" in place.
void CatalogTextsTest::saveLanguage() {
    CatalogPreferences::saveLanguage("ru");
    QCOMPARE(Prefs::instance().string("module_catalog_language"), std::optional<QString>("ru"));
    QVERIFY_THROWS_EXCEPTION(std::invalid_argument, CatalogPreferences::saveLanguage("de"));
    QCOMPARE(Prefs::instance().string("module_catalog_language"), std::optional<QString>("ru"));
}

QTEST_GUILESS_MAIN(CatalogTextsTest)
#include "catalog_texts_test.moc"
