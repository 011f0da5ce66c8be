#pragma once

#include "l10n/l10n.h"

#include <QString>

// Texts in an explicit language (the order wizard's catalogue language may differ from the
// interface language) and texts with plural forms separated by "|".

// The key's text in the table of `lang` ("ru", "en"; anything else Uzbek), else the Uzbek text,
// else the key; every "{name}" of `params` replaced in order.
QString trIn(const QString& lang, const QString& key, const TrParams& params = {});

// One form of "one|many" (1 and -1 take the first) or "one|few|many" (the Russian rule);
// any other text unchanged.
QString pickPlural(const QString& text, long long n);

// The module count "o.studio.moduleCount" in `lang` for n.
QString trInN(const QString& lang, long long n);

// The key's text in the interface language for n: {"n": n} and then `params` filled in (a given
// "n" wins), then pickPlural.
QString trN(const QString& key, long long n, const TrParams& params = {});

// The catalogue language last chosen in the order wizard.
class CatalogPreferences {
public:
    static inline const QString languageKey = QStringLiteral("module_catalog_language");
    // Stores "uz", "ru" or "en"; fails with std::invalid_argument for any other code.
    static void saveLanguage(const QString& code);
};
