/*
 * Looks up localized texts in a chosen language with an Uzbek fallback, replaces {name}
 * placeholders and picks plural forms; it also stores the catalogue language preference. trIn
 * reads the language tables directly, trN goes through L10n::t for the interface language, and
 * both end in pickPlural when counting.
 */
#include "order/catalog_texts.h"

#include "platform/prefs.h"

#include <QLocale>
#include <QStringList>

#include <cmath>
#include <stdexcept>

namespace {

QString paramText(const QVariant& v) {
    if (!v.isValid() || v.isNull())
        return {};
    if (v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Float) {
        const double d = v.toDouble();
        // Whole doubles print without a fraction (3.0 gives "3"). The 9e15 bound keeps the cast to
        // long long in range; past it, and for fractions, the shortest round-trip form is used.
        if (std::isfinite(d) && d == std::trunc(d) && std::abs(d) < 9e15)
            return QString::number(static_cast<long long>(d));
        return QString::number(d, 'g', QLocale::FloatingPointShortest);
    }
    return v.toString();
}

QString fillParams(QString text, const TrParams& params) {
    // Parameters are applied in list order, so a value that itself contains "{x}" can be replaced
    // by a later parameter named x.
    for (const auto& [name, value] : params)
        text.replace(QLatin1Char('{') + name + QLatin1Char('}'), paramText(value));
    return text;
}

} // namespace

QString trIn(const QString& lang, const QString& key, const TrParams& params) {
    const AppLang table = lang == QLatin1String("ru")   ? AppLang::ru
                          : lang == QLatin1String("en") ? AppLang::en
                                                        : AppLang::uz;
    std::optional<QString> text = L10n::rawText(table, key);
    if (!text)
        text = L10n::rawText(AppLang::uz, key);
    return fillParams(text.value_or(key), params);
}

QString pickPlural(const QString& text, long long n) {
    const QStringList parts = text.split(QLatin1Char('|'));
    // With two forms, 0 and every count other than 1 or -1 take the second form.
    if (parts.size() == 2)
        return (n == 1 || n == -1) ? parts[0] : parts[1];
    if (parts.size() == 3)
        return Fmt::ruPlural(n, parts[0], parts[1], parts[2]);
    return text;
}

QString trInN(const QString& lang, long long n) {
    return pickPlural(trIn(lang, QStringLiteral("o.studio.moduleCount"), {{QStringLiteral("n"), n}}), n);
}

QString trN(const QString& key, long long n, const TrParams& params) {
    TrParams values{{QStringLiteral("n"), n}};
    for (const auto& p : params) {
        // A given "n" overwrites the first entry instead of being appended, so the text shows that
        // value while the plural form is still chosen by n.
        if (p.first == QLatin1String("n"))
            values[0].second = p.second;
        else
            values.append(p);
    }
    return pickPlural(L10n::t(key, values), n);
}

void CatalogPreferences::saveLanguage(const QString& code) {
    if (code != QLatin1String("uz") && code != QLatin1String("en") && code != QLatin1String("ru"))
        throw std::invalid_argument("unknown catalogue language: " + code.toStdString());
    Prefs::instance().setString(languageKey, code);
    Prefs::instance().sync();
}
