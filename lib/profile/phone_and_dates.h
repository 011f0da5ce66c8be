#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>

#include <optional>

// The "+998" phone mask and the wire and display forms of dates that the settings page shares with
// the customer forms.

namespace UzPhoneFormatter {
// "+998 90 123 45 67" for the local digits of the text; the empty text for none or blanks.
QString display(const std::optional<QString>& text);
// The (at most 9) local digits of a typed or stored number.
QString localDigits(const QString& text);
// A typed text turned into the mask: its local digits in display form. When the edit removed only
// a separator (the digits did not change but the text got shorter), the last digit goes too.
QString reformat(const QString& previous, const QString& typed);
} // namespace UzPhoneFormatter

// "+998901234567" for 9 local digits or 12 digits starting with 998; anything else trimmed.
QString normalizePhone(const QString& text);

// The calendar date on the business clock (UTC+5) of now, or of the given instant.
QDate tashkentToday(const std::optional<QDateTime>& now = std::nullopt);
// A YYYY-MM-DD text naming a real calendar date, else none.
std::optional<QDate> parseWireDate(const std::optional<QString>& text);
// YYYY-MM-DD… shown as DD.MM.YYYY; anything else unchanged.
QString wireToDisplayDate(const std::optional<QString>& text);
// DD.MM.YYYY naming a real date as YYYY-MM-DD; anything else trimmed and unchanged.
QString displayToWireDate(const QString& text);
