/*
 * Checks the localisation layer in Uzbek, Russian and English. It covers table agreement and the
 * per-family split of resource files, lookups with arguments and plural forms, the Russian plural
 * rule and formatted words, language codes, loading and storing the chosen language in
 * preferences, and picking server-sent names per language. The two file-level helpers pull
 * placeholder names out of table texts for the agreement check. Each test starts from a reset
 * environment with Uzbek current, since several tests switch the language through the notifier.
 */
#include "l10n/l10n.h"

#include "platform/prefs.h"
#include "support/test_env.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSet>
#include <QSignalSpy>
#include <QTest>

namespace {

// Plain "{name}" placeholders and the names that plural groups "{name|...}" count by.
QSet<QString> placeholders(const QString& text) {
    QSet<QString> names;
    // A name matches only when '}' follows it at once. So "{h} h {m} min" yields h and m, while a
    // plural group such as "{n|day|days}" adds nothing here. The static regex is built once for
    // all calls.
    static const QRegularExpression plain(R"(\{([A-Za-z0-9_]+)\})");
    for (auto it = plain.globalMatch(text); it.hasNext();)
        names.insert(it.next().captured(1));
    return names;
}
QSet<QString> groupNames(const QString& text) {
    QSet<QString> names;
    // Matches a name, a '|' and then text without braces up to '}', so "{n|day|days}" yields n.
    // Only the counting name is kept; the forms are not checked.
    static const QRegularExpression group(R"(\{([A-Za-z0-9_]+)\|[^{}]*\})");
    for (auto it = group.globalMatch(text); it.hasNext();)
        names.insert(it.next().captured(1));
    return names;
}

} // namespace

class L10nTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init() {
        resetTestEnvironment();
        L10n::notifier().setValue(AppLang::uz);
    }

    void tablesAgree() {
        const QStringList uz = L10n::keys(AppLang::uz);
        // A floor on the Uzbek key count keeps an empty or unloaded table from passing the loops
        // below with nothing to check.
        QVERIFY(uz.size() > 200);
        const QSet<QString> uzSet(uz.begin(), uz.end());
        for (AppLang lang : {AppLang::ru, AppLang::en}) {
            const QStringList keys = L10n::keys(lang);
            // Compared as sets, so order may differ between tables, but a key missing from or
            // extra in either language fails.
            QCOMPARE(QSet<QString>(keys.begin(), keys.end()), uzSet);
        }
        // Every placeholder of a key stands in all three languages, and a plural group counts by a
        // name the other languages know. The two "noun" keys are the known exception: their Uzbek
        // text is a bare word while Russian and English consist of a plural group only.
        const QSet<QString> bareNouns{"ord.range.noun", "prof.events.noun"};
        for (const QString& key : uz) {
            // The key sets were proven equal above, so each of the three lookups has a text to
            // dereference.
            const QString u = *L10n::rawText(AppLang::uz, key);
            const QString r = *L10n::rawText(AppLang::ru, key);
            const QString e = *L10n::rawText(AppLang::en, key);
            // Uzbek texts carry only plain placeholders; plural groups appear only in Russian and
            // English.
            QVERIFY2(groupNames(u).isEmpty(), qPrintable(key));
            QCOMPARE(placeholders(r), placeholders(u));
            QCOMPARE(placeholders(e), placeholders(u));
            for (const QString& text : {r, e}) {
                for (const QString& name : groupNames(text)) {
                    // A group's counting name must appear as a plain placeholder of the Uzbek
                    // text. The two noun keys pass whatever they count by.
                    const bool known = placeholders(u).contains(name) || bareNouns.contains(key);
                    QVERIFY2(known, qPrintable(key + ": " + name));
                }
            }
        }
    }

    // One table file per key family: "<family>.<lang>.json" (or "<family>.<part>.<lang>.json" where
    // several subsystems share a family) holds only keys "<family>.*", and no key stands in two files.
    void tablesSplitByFamily() {
        // Reads the embedded ":/l10n" directory in name order. For "ord.ru.json" the parts are
        // ord, ru and json, and the language is ru. For "ord.part.ru.json" the language is still
        // the part before last.
        const QStringList files = QDir(QStringLiteral(":/l10n")).entryList(QDir::Files, QDir::Name);
        QVERIFY(!files.isEmpty());
        QHash<QString, QString> fileOfKey;
        for (const QString& name : files) {
            const QStringList parts = name.split(QLatin1Char('.'));
            QVERIFY2(parts.size() == 3 || parts.size() == 4, qPrintable(name));
            const QString lang = parts[parts.size() - 2];
            QFile file(QStringLiteral(":/l10n/") + name);
            QVERIFY(file.open(QIODevice::ReadOnly));
            const QJsonObject table = QJsonDocument::fromJson(file.readAll()).object();
            QVERIFY2(!table.isEmpty(), qPrintable(name));
            for (const QString& key : table.keys()) {
                QVERIFY2(key.startsWith(parts[0] + QLatin1Char('.')), qPrintable(name + ": " + key));
                // Keys are tracked per language as "ru:ord.x". One key in both the Russian and the
                // English file is expected, while the same key in two Russian files fails with a
                // message naming both files.
                const QString where = fileOfKey.value(lang + QLatin1Char(':') + key);
                QVERIFY2(where.isEmpty(), qPrintable(key + " in " + where + " and " + name));
                fileOfKey.insert(lang + QLatin1Char(':') + key, name);
            }
        }
    }

    void lookup() {
        // An unknown key comes back unchanged. With English set, a null argument fills its
        // placeholder with nothing, a missing one leaves "{msg}" as written, and the double 2.0
        // prints as "2".
        QCOMPARE(l10n::tr("no.such.key"), "no.such.key");
        L10n::notifier().setValue(AppLang::en);
        QCOMPARE(l10n::tr("c.refreshFailed", {{"msg", QVariant()}}), "Could not refresh: ");
        QCOMPARE(l10n::tr("c.refreshFailed"), "Could not refresh: {msg}");
        QCOMPARE(l10n::tr("fmt.hm", {{"h", 2}, {"m", 5}}), "2 h 5 min");
        QCOMPARE(l10n::tr("fmt.h", {{"h", 2.0}}), "2 h");
    }

    // Russian rows show 21 taking the one form, 11 the many form and 3 the few form; English 1 and
    // -1 take the singular. A text count ("5 ta") or an absent one gives the Russian many form,
    // and an absent one the English plural. The fraction 1.7 gives the English singular.
    void plurals_data() {
        QTest::addColumn<QString>("lang");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QVariant>("n");
        QTest::addColumn<QString>("expected");
        QTest::newRow("ru 21") << "ru"
                               << "ord.overdueDays" << QVariant(21) << "просрочен на 21 день";
        QTest::newRow("ru 11") << "ru"
                               << "ord.overdueDays" << QVariant(11) << "просрочен на 11 дней";
        QTest::newRow("ru 3") << "ru"
                              << "ord.overdueDays" << QVariant(3) << "просрочен на 3 дня";
        QTest::newRow("en 3") << "en"
                              << "ord.overdueDays" << QVariant(3) << "3 days overdue";
        QTest::newRow("en 1") << "en"
                              << "ord.overdueDays" << QVariant(1) << "1 day overdue";
        QTest::newRow("en -1") << "en"
                               << "ord.overdueDays" << QVariant(-1) << "-1 day overdue";
        QTest::newRow("uz 3") << "uz"
                              << "ord.overdueDays" << QVariant(3) << "3 kun oʻtdi";
        QTest::newRow("text count") << "ru"
                                    << "ord.range.noun" << QVariant("5 ta") << "заказов";
        QTest::newRow("absent count ru") << "ru"
                                         << "ord.range.noun" << QVariant() << "заказов";
        QTest::newRow("absent count en") << "en"
                                         << "ord.range.noun" << QVariant() << "orders";
        QTest::newRow("fraction") << "en"
                                  << "ord.range.noun" << QVariant(1.7) << "order";
    }
    void plurals() {
        QFETCH(QString, lang);
        QFETCH(QString, key);
        QFETCH(QVariant, n);
        QFETCH(QString, expected);
        L10n::notifier().setValue(applang::fromCode(lang));
        QCOMPARE(l10n::trp(key, {{"n", n}}), expected);
    }

    void russianGroupWithTwoFormsActsLikeEnglish() {
        // A group of two forms in a Russian text: 1 or -1 takes the first, anything else the last.
        L10n::notifier().setValue(AppLang::ru);
        // The text passed here is no table key, so trp works on the text itself, just as tr
        // returns an unknown key unchanged.
        QCOMPARE(l10n::trp("{n|a|b}", {{"n", 1}}), "a");
        QCOMPARE(l10n::trp("{n|a|b}", {{"n", 3}}), "b");
    }

    // The last two digits decide first: 11 to 14 give many (11, 111, 114). Otherwise a last digit
    // 1 gives one (101), 2 to 4 gives few (22), and 0 gives many. -2 gives few like 2.
    void ruPluralRule_data() {
        QTest::addColumn<int>("n");
        QTest::addColumn<QString>("form");
        QTest::newRow("1") << 1 << "one";
        QTest::newRow("101") << 101 << "one";
        QTest::newRow("-2") << -2 << "few";
        QTest::newRow("11") << 11 << "many";
        QTest::newRow("111") << 111 << "many";
        QTest::newRow("114") << 114 << "many";
        QTest::newRow("0") << 0 << "many";
        QTest::newRow("22") << 22 << "few";
    }
    void ruPluralRule() {
        QFETCH(int, n);
        QFETCH(QString, form);
        QCOMPARE(Fmt::ruPlural(n, "one", "few", "many"), form);
    }

    void formattingWords() {
        // Month indices outside 1 to 12 are clamped: 0 gives the first month and 13 the last.
        QCOMPARE(Fmt::month(0), "yanvar");
        QCOMPARE(Fmt::month(13), "dekabr");
        L10n::notifier().setValue(AppLang::ru);
        // The Russian month-and-year heading uses the capitalised nominative "Март", while
        // month(3) alone gives the genitive "марта".
        QCOMPARE(Fmt::monthYear(2025, 3), "Март 2025");
        QCOMPARE(Fmt::month(3), "марта");
        QCOMPARE(Fmt::daysWord(22), "22 дня");
        QCOMPARE(Fmt::yearsWord(5), "5 лет");
        QCOMPARE(Fmt::currency(), "сум");
        L10n::notifier().setValue(AppLang::en);
        QCOMPARE(Fmt::monthsWord(1), "1 month");
        QCOMPARE(Fmt::weekdaysShort().first(), "Mo");
        QCOMPARE(Fmt::cap(""), "");
    }

    void languageCodes() {
        // A code that is not supported, and no code at all, both fall back to Uzbek.
        QCOMPARE(applang::fromCode(QString("de")), AppLang::uz);
        QCOMPARE(applang::fromCode(std::nullopt), AppLang::uz);
        QCOMPARE(applang::fromCode(QString("ru")), AppLang::ru);
        QCOMPARE(applang::nativeLabel(AppLang::uz), "Oʻzbekcha");
    }

    void loadAndStore() {
        // load reads the "ui.lang" preference: "en" selects English and the unsupported "fr" falls
        // back to Uzbek.
        Prefs::instance().setString("ui.lang", "en");
        L10n::load();
        QCOMPARE(L10n::lang(), AppLang::en);
        Prefs::instance().setString("ui.lang", "fr");
        L10n::load();
        QCOMPARE(L10n::lang(), AppLang::uz);

        QSignalSpy spy(&L10n::notifier(), &LangNotifier::changed);
        L10n::setLang(AppLang::ru);
        QCOMPARE(spy.size(), 1);
        Prefs::instance().remove("ui.lang");
        L10n::setLang(AppLang::ru); // same language: no notification, but stored again
        QCOMPARE(spy.size(), 1);
        QCOMPARE(Prefs::instance().string("ui.lang"), std::optional<QString>("ru"));
        // The locale follows the current language; only its two-letter language part is compared.
        QCOMPARE(L10n::locale().name().left(2), "ru");
    }

    // ln takes a language map, or a string holding one as JSON, and picks the current language,
    // then Uzbek, then an empty text. Any other string returns as written: " {"x": 1} " comes back
    // trimmed, and "{abc}" and the broken "{"uz": " unchanged. A number returns as its digits and
    // an absent value as an empty text.
    void serverNames_data() {
        QTest::addColumn<QString>("lang");
        QTest::addColumn<QJsonValue>("value");
        QTest::addColumn<QString>("expected");
        const QJsonObject karton{{"ru", "Картон"}, {"uz", "Karton"}};
        QTest::newRow("map en falls back to uz") << "en" << QJsonValue(karton) << "Karton";
        QTest::newRow("map ru") << "ru" << QJsonValue(karton) << "Картон";
        QTest::newRow("map none") << "en" << QJsonValue(QJsonObject{{"de", "x"}}) << "";
        QTest::newRow("json text") << "ru" << QJsonValue(R"( {"uz":"A","ru":"Б"} )") << "Б";
        QTest::newRow("json text no lang") << "en" << QJsonValue(R"( {"x": 1} )") << R"({"x": 1})";
        QTest::newRow("brace no quote") << "en" << QJsonValue("{abc}") << "{abc}";
        QTest::newRow("bad json") << "en" << QJsonValue(R"({"uz": )") << R"({"uz": )";
        QTest::newRow("number") << "en" << QJsonValue(42) << "42";
        QTest::newRow("absent") << "en" << QJsonValue() << "";
        QTest::newRow("plain") << "en" << QJsonValue("Karton") << "Karton";
    }
    void serverNames() {
        QFETCH(QString, lang);
        QFETCH(QJsonValue, value);
        QFETCH(QString, expected);
        L10n::notifier().setValue(applang::fromCode(lang));
        QCOMPARE(l10n::ln(value), expected);
    }
};

// The moc include is needed because the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(L10nTest)
#include "l10n_test.moc"
