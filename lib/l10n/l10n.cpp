/*
 * Provides the interface language and its texts. Each language's table is merged from the JSON
 * resource files ending in its code, and all three tables are built on the first lookup. t and tr
 * fill "{name}" placeholders, and trp also resolves plural groups. The current language lives in
 * one LangNotifier and is persisted under "ui.lang". Fmt helpers and ln read it at call time, so
 * their output follows the latest setLang.
 */
#include "l10n/l10n.h"

#include "platform/prefs.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <cmath>

namespace {

const QString kPrefLang = QStringLiteral("ui.lang");

// texts maps each key to its text; keys lists every key once, in order of first appearance across
// the files.
struct Table {
    QHash<QString, QString> texts;
    QStringList keys;
};

// Every ":/l10n/<area>.<lang>.json" of one language, merged.
Table loadTable(AppLang lang) {
    Table table;
    const QString suffix = "." + applang::code(lang) + ".json";
    QDir dir(":/l10n");
    // Files are taken in name order, so when two files of one language share a key, the later
    // file's text wins while the key keeps its first position in keys.
    QStringList files = dir.entryList(QDir::Files, QDir::Name);
    for (const QString& name : files) {
        if (!name.endsWith(suffix))
            continue;
        QFile file(dir.filePath(name));
        if (!file.open(QIODevice::ReadOnly)) {
            qWarning("l10n: cannot open %s", qPrintable(name));
            continue;
        }
        // Unparsable or non-object JSON gives an empty object here, so such a file adds nothing
        // and raises no warning.
        const QJsonObject obj = QJsonDocument::fromJson(file.readAll()).object();
        for (auto it = obj.begin(); it != obj.end(); ++it) {
            if (!table.texts.contains(it.key()))
                table.keys.append(it.key());
            table.texts.insert(it.key(), it.value().toString());
        }
    }
    return table;
}

const Table& table(AppLang lang) {
    // Built on the first call and never reloaded. The array order must match the enum values,
    // because lang is used as the index.
    static const std::array<Table, 3> tables{loadTable(AppLang::uz), loadTable(AppLang::ru),
                                             loadTable(AppLang::en)};
    return tables[static_cast<int>(lang)];
}

QString valueText(const QVariant& v) {
    if (!v.isValid() || v.isNull())
        return QString();
    if (v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Float) {
        const double d = v.toDouble();
        // Whole finite doubles below 1e15 in size print without a fraction: 3.0 gives "3", while
        // 2.5 gives "2.5". Invalid and null values give an empty string.
        if (std::isfinite(d) && d == std::trunc(d) && std::fabs(d) < 1e15)
            return QString::number(static_cast<long long>(d));
        return QString::number(d, 'g', QLocale::FloatingPointShortest);
    }
    return v.toString();
}

// The count of a plural group: a number gives its integer part; anything else is reduced to
// its digits and minus signs and read as an integer (0 when that fails).
long long pluralCount(const QVariant& v) {
    if (v.isValid()) {
        switch (v.typeId()) {
        case QMetaType::Int:
        case QMetaType::LongLong:
        case QMetaType::UInt:
        case QMetaType::ULongLong:
        case QMetaType::Short:
        case QMetaType::Long:
            return v.toLongLong();
        case QMetaType::Double:
        case QMetaType::Float: {
            const double d = v.toDouble();
            return std::isfinite(d) ? static_cast<long long>(std::trunc(d)) : 0;
        }
        default:
            break;
        }
    }
    // For non-numeric values, "12 pcs" gives 12. "1-2" keeps both digits and the minus, fails to
    // parse and gives 0, as do an absent count and text without digits.
    QString text = v.isValid() ? v.toString() : QString();
    QString digits;
    for (const QChar c : text)
        if ((c >= '0' && c <= '9') || c == '-')
            digits.append(c);
    bool ok = false;
    const long long n = digits.toLongLong(&ok);
    return ok ? n : 0;
}

QString pick(AppLang lang, long long n, const QPair<QString, QString>& en, const std::array<QString, 3>& ru,
             const QString& uz) {
    switch (lang) {
    case AppLang::uz:
        return uz;
    case AppLang::ru:
        return Fmt::ruPlural(n, ru[0], ru[1], ru[2]);
    case AppLang::en:
        // English uses the singular only for 1 and -1, so 0 takes the plural.
        return (n == 1 || n == -1) ? en.first : en.second;
    }
    return uz;
}

} // namespace

namespace applang {

QString code(AppLang lang) {
    switch (lang) {
    case AppLang::ru:
        return QStringLiteral("ru");
    case AppLang::en:
        return QStringLiteral("en");
    case AppLang::uz:
        break;
    }
    return QStringLiteral("uz");
}

QString nativeLabel(AppLang lang) {
    switch (lang) {
    case AppLang::ru:
        return QStringLiteral("Русский");
    case AppLang::en:
        return QStringLiteral("English");
    case AppLang::uz:
        break;
    }
    return QStringLiteral("Oʻzbekcha");
}

AppLang fromCode(const std::optional<QString>& code) {
    if (code) {
        // The match is exact and case-sensitive, so "RU" falls back to Uzbek.
        for (AppLang lang : all)
            if (applang::code(lang) == *code)
                return lang;
    }
    return AppLang::uz;
}

} // namespace applang

void LangNotifier::setValue(AppLang lang) {
    if (lang == value_)
        return;
    value_ = lang;
    Q_EMIT changed(lang);
}

LangNotifier& L10n::notifier() {
    static LangNotifier n;
    return n;
}

void L10n::load() {
    std::optional<QString> stored;
    try {
        // Any exception from the preferences counts as no stored value, which fromCode turns into
        // Uzbek.
        stored = Prefs::instance().string(kPrefLang);
    } catch (...) {
        stored.reset();
    }
    notifier().setValue(applang::fromCode(stored));
}

void L10n::setLang(AppLang lang) {
    notifier().setValue(lang);
    try {
        Prefs::instance().setString(kPrefLang, applang::code(lang));
    } catch (...) {
        // A language that cannot be stored is still used for this run.
    }
}

QString L10n::t(const QString& key, const TrParams& params) {
    const Table& active = table(lang());
    auto it = active.texts.constFind(key);
    QString text;
    if (it != active.texts.cend()) {
        text = *it;
    } else {
        const Table& uz = table(AppLang::uz);
        auto uzIt = uz.texts.constFind(key);
        text = uzIt != uz.texts.cend() ? *uzIt : key;
    }
    for (const auto& [name, value] : params)
        text.replace("{" + name + "}", valueText(value));
    return text;
}

QLocale L10n::locale() {
    return QLocale(applang::code(lang()));
}

QStringList L10n::keys(AppLang lang) {
    return table(lang).keys;
}

std::optional<QString> L10n::rawText(AppLang lang, const QString& key) {
    const Table& t = table(lang);
    auto it = t.texts.constFind(key);
    if (it == t.texts.cend())
        return std::nullopt;
    return *it;
}

namespace l10n {

QString tr(const QString& key, const TrParams& params) {
    return L10n::t(key, params);
}

QString trp(const QString& key, const TrParams& params) {
    QString text = L10n::t(key, params);
    // Text without '|' has no plural group and skips the regex.
    if (!text.contains('|'))
        return text;
    // A group is "{name|form|…}" with no braces inside. t has already replaced plain "{name}"
    // placeholders, and these groups survive that step because no "}" follows the name directly.
    static const QRegularExpression group(QStringLiteral(R"(\{([A-Za-z0-9_]+)\|([^{}]*)\})"));
    const bool russian = L10n::lang() == AppLang::ru;
    QString out;
    qsizetype last = 0;
    auto it = group.globalMatch(text);
    while (it.hasNext()) {
        const auto m = it.next();
        out += text.mid(last, m.capturedStart() - last);
        QVariant count;
        // The count is the first parameter with the group's name. If there is none, the variant
        // stays invalid, counts as 0 and picks the last form outside Russian.
        for (const auto& [name, value] : params)
            if (name == m.captured(1)) {
                count = value;
                break;
            }
        const long long n = pluralCount(count);
        const QStringList forms = m.captured(2).split('|');
        // Russian with three or more forms uses ruPlural, so "{n|день|дня|дней}" with n = 22 gives
        // "дня". Otherwise ±1 takes the first form and anything else the last, so "{n|day|days}"
        // with n = 5 gives "days".
        if (forms.size() >= 3 && russian)
            out += Fmt::ruPlural(n, forms[0], forms[1], forms[2]);
        else
            out += (n == 1 || n == -1) ? forms.first() : forms.last();
        last = m.capturedEnd();
    }
    out += text.mid(last);
    return out;
}

QString ln(const QJsonValue& value) {
    if (value.isObject()) {
        const QJsonObject obj = value.toObject();
        // The current language comes first, then the fixed order. The first key present wins even
        // when its value is not a string.
        const QStringList order{applang::code(L10n::lang()), "uz", "ru", "en"};
        for (const QString& code : order) {
            if (obj.contains(code)) {
                const QJsonValue v = obj.value(code);
                if (v.isString())
                    return v.toString();
                if (v.isDouble())
                    return QString::number(v.toDouble(), 'g', QLocale::FloatingPointShortest);
                if (v.isBool())
                    return v.toBool() ? "true" : "false";
                if (v.isNull())
                    return "null";
                // Arrays and objects under a language key come back as compact JSON text.
                return QString::fromUtf8(
                    QJsonDocument(v.isArray() ? QJsonDocument(v.toArray()) : QJsonDocument(v.toObject()))
                        .toJson(QJsonDocument::Compact));
            }
        }
        return QString();
    }
    if (value.isString())
        return ln(value.toString());
    if (value.isUndefined() || value.isNull())
        return QString();
    if (value.isDouble())
        return QString::number(value.toDouble(), 'g', QLocale::FloatingPointShortest);
    if (value.isBool())
        return value.toBool() ? "true" : "false";
    return QString::fromUtf8(QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact));
}

QString ln(const QString& value) {
    const QString trimmed = value.trimmed();
    // Only text that looks like a JSON object is parsed. Anything else, and any parse failure,
    // returns the value untouched and untrimmed.
    if (!trimmed.startsWith('{') || !trimmed.contains('"'))
        return value;
    QJsonParseError err{};
    const QJsonDocument doc = QJsonDocument::fromJson(trimmed.toUtf8(), &err);
    if (err.error != QJsonParseError::NoError || !doc.isObject())
        return value;
    const QJsonObject obj = doc.object();
    for (const char* code : {"uz", "ru", "en"})
        if (obj.contains(QLatin1String(code)))
            return ln(QJsonValue(obj));
    // An object without any language key returns the trimmed text, not the original.
    return trimmed;
}

} // namespace l10n

namespace Fmt {

QString ruPlural(long long n, const QString& one, const QString& few, const QString& many) {
    // For example, 1, 21 and 101 give one; 2–4 and 23 give few; 11–14, 25 and 111 give many.
    const long long m = n < 0 ? -n : n;
    const long long mod100 = m % 100;
    if (mod100 >= 11 && mod100 <= 14)
        return many;
    const long long mod10 = m % 10;
    if (mod10 == 1)
        return one;
    if (mod10 >= 2 && mod10 <= 4)
        return few;
    return many;
}

QString plural(long long n, const QPair<QString, QString>& en, const std::array<QString, 3>& ru,
               const QString& uz) {
    return pick(L10n::lang(), n, en, ru, uz);
}

QString daysWord(long long n) {
    return QString::number(n) + " " + plural(n, {"day", "days"}, {"день", "дня", "дней"}, "kun");
}

QString monthsWord(long long n) {
    return QString::number(n) + " " + plural(n, {"month", "months"}, {"месяц", "месяца", "месяцев"}, "oy");
}

QString yearsWord(long long n) {
    return QString::number(n) + " " + plural(n, {"year", "years"}, {"год", "года", "лет"}, "yil");
}

QStringList months() {
    switch (L10n::lang()) {
    case AppLang::ru:
        return {"января", "февраля", "марта",    "апреля",  "мая",    "июня",
                "июля",   "августа", "сентября", "октября", "ноября", "декабря"};
    case AppLang::en:
        return {"January", "February", "March",     "April",   "May",      "June",
                "July",    "August",   "September", "October", "November", "December"};
    case AppLang::uz:
        break;
    }
    return {"yanvar", "fevral", "mart",    "aprel",  "may",    "iyun",
            "iyul",   "avgust", "sentabr", "oktabr", "noyabr", "dekabr"};
}

QStringList monthsNom() {
    if (L10n::lang() == AppLang::ru)
        return {"январь", "февраль", "март",     "апрель",  "май",    "июнь",
                "июль",   "август",  "сентябрь", "октябрь", "ноябрь", "декабрь"};
    return months();
}

QString month(int m) {
    // Out-of-range months are clamped, so 0 gives the first name and 13 the last.
    return months().at(std::clamp(m, 1, 12) - 1);
}

QString monthYear(int year, int m) {
    // Gives the standalone form with its first letter capitalised, then a space and the year.
    return cap(monthsNom().at(std::clamp(m, 1, 12) - 1)) + " " + QString::number(year);
}

QStringList weekdaysShort() {
    switch (L10n::lang()) {
    case AppLang::ru:
        return {"Пн", "Вт", "Ср", "Чт", "Пт", "Сб", "Вс"};
    case AppLang::en:
        return {"Mo", "Tu", "We", "Th", "Fr", "Sa", "Su"};
    case AppLang::uz:
        break;
    }
    return {"Du", "Se", "Cho", "Pa", "Ju", "Sha", "Ya"};
}

QString currency() {
    switch (L10n::lang()) {
    case AppLang::ru:
        return QStringLiteral("сум");
    case AppLang::en:
        return QStringLiteral("UZS");
    case AppLang::uz:
        break;
    }
    return QStringLiteral("soʻm");
}

QString cap(const QString& text) {
    if (text.isEmpty())
        return text;
    return text.left(1).toUpper() + text.mid(1);
}

} // namespace Fmt
