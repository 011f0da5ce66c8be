#pragma once

#include <QJsonValue>
#include <QList>
#include <QLocale>
#include <QObject>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <array>
#include <optional>

// The interface languages, in their fixed order.
enum class AppLang { uz, ru, en };

namespace applang {
QString code(AppLang lang);
QString nativeLabel(AppLang lang);
// The language with that code; Uzbek for anything else (an absent code included).
AppLang fromCode(const std::optional<QString>& code);
inline AppLang fromCode(const QString& code) {
    return fromCode(std::optional<QString>(code));
}
constexpr std::array<AppLang, 3> all{AppLang::uz, AppLang::ru, AppLang::en};
} // namespace applang

// Named values for "{name}" placeholders, replaced in this order.
using TrParams = QList<QPair<QString, QVariant>>;

// Observable current language. `changed` is emitted only when the language really changes.
class LangNotifier : public QObject {
    Q_OBJECT
public:
    AppLang value() const { return value_; }
    void setValue(AppLang lang);

Q_SIGNALS:
    void changed(AppLang lang);

private:
    AppLang value_ = AppLang::uz;
};

class L10n {
public:
    static LangNotifier& notifier();
    static AppLang lang() { return notifier().value(); }
    // Reads "ui.lang"; Uzbek when absent or unknown. Never fails.
    static void load();
    // Sets the language at once (listeners run now), then stores its code under "ui.lang".
    static void setLang(AppLang lang);
    static QString t(const QString& key, const TrParams& params = {});
    // A locale of the current language's code alone.
    static QLocale locale();
    // Every key of the table of one language (for checks and tooling).
    static QStringList keys(AppLang lang);
    // The raw text of a key in one language's table, if present.
    static std::optional<QString> rawText(AppLang lang, const QString& key);
};

namespace l10n {
// Text of a key in the current language, then Uzbek, then the key itself; placeholders filled.
QString tr(const QString& key, const TrParams& params = {});
// tr followed by the choice of plural groups such as {n|day|days}.
QString trp(const QString& key, const TrParams& params);
// The name of a per-language server value ({"uz": …, "ru": …, "en": …} or its JSON text).
QString ln(const QJsonValue& value);
QString ln(const QString& value);
} // namespace l10n

// Language-dependent formatting words.
namespace Fmt {
// m := |n|; 11..14 -> many; last digit 1 -> one; 2..4 -> few; else many.
QString ruPlural(long long n, const QString& one, const QString& few, const QString& many);
QString plural(long long n, const QPair<QString, QString>& en, const std::array<QString, 3>& ru,
               const QString& uz);
QString daysWord(long long n);
QString monthsWord(long long n);
QString yearsWord(long long n);
// Month names used inside dates (Russian genitive) and standing alone (Russian nominative).
QStringList months();
QStringList monthsNom();
QString month(int m);
QString monthYear(int year, int m);
QStringList weekdaysShort();
QString currency();
QString cap(const QString& text);
} // namespace Fmt
