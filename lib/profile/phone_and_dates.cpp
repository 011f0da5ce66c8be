/*
 * Holds string helpers for the +998 phone mask and for the two date forms. Phone handling reduces
 * any text to at most 9 local digits, which display groups as 2-3-2-2 after the prefix; reformat
 * is meant for each edit of a masked field. Dates convert between the YYYY-MM-DD wire form and the
 * DD.MM.YYYY display form, and realDatePd rejects impossible calendar dates.
 */
#include "profile/phone_and_dates.h"

#include "core/clock.h"

#include <QRegularExpression>

namespace {

QString digitsOfPd(const QString& text) {
    QString out;
    for (const QChar c : text)
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            out += c;
    return out;
}

// The range checks run before a QDate is built, and QDate itself then rejects days such as 31
// April or 29 February outside leap years.
std::optional<QDate> realDatePd(int y, int m, int d) {
    if (m < 1 || m > 12 || d < 1 || d > 31)
        return std::nullopt;
    const QDate date(y, m, d);
    if (!date.isValid())
        return std::nullopt;
    return date;
}

} // namespace

namespace UzPhoneFormatter {

QString localDigits(const QString& text) {
    const QString trimmed = text.trimmed();
    QString digits = digitsOfPd(text);
    // A leading +998, or 10 or more digits starting with 998, loses the country code; other
    // numbers with a + and 10 or more digits keep their last 9. E.g. "998 90 123 45 67" gives
    // 901234567.
    if (trimmed.startsWith(QLatin1String("+998")) ||
        (digits.size() >= 10 && digits.startsWith(QLatin1String("998"))))
        digits = digits.mid(3);
    else if (trimmed.startsWith(QLatin1Char('+')) && digits.size() >= 10)
        digits = digits.right(9);
    return digits.left(9);
}

QString display(const std::optional<QString>& text) {
    if (!text || text->trimmed().isEmpty())
        return {};
    const QString d = localDigits(*text);
    QString out = QStringLiteral("+998 ");
    for (int i = 0; i < d.size(); ++i) {
        // Spaces go before digits 2, 5 and 7, so 901234567 becomes "+998 90 123 45 67"; fewer
        // digits give a partial mask.
        if (i == 2 || i == 5 || i == 7)
            out += QLatin1Char(' ');
        out += d[i];
    }
    return out;
}

QString reformat(const QString& previous, const QString& typed) {
    QString digits = localDigits(typed);
    // A shorter text with unchanged digits means a separator was deleted, so the digit before it
    // is removed too; otherwise the mask would put the separator straight back and backspace would
    // seem stuck.
    if (typed.size() < previous.size() && digits == localDigits(previous) && !digits.isEmpty())
        digits.chop(1);
    if (digits.isEmpty() && typed.trimmed().isEmpty())
        return {};
    return display(digits);
}

} // namespace UzPhoneFormatter

QString normalizePhone(const QString& text) {
    const QString trimmed = text.trimmed();
    const QString digits = digitsOfPd(trimmed);
    // Nine digits count as local and get +998, and 12 digits starting with 998 get a +. Anything
    // else, e.g. 10 digits, comes back only trimmed.
    if (digits.size() == 9)
        return QStringLiteral("+998") + digits;
    if (digits.size() == 12 && digits.startsWith(QLatin1String("998")))
        return QLatin1Char('+') + digits;
    return trimmed;
}

QDate tashkentToday(const std::optional<QDateTime>& now) {
    return (now ? toTashkent(*now) : tashkentNow()).date();
}

std::optional<QDate> parseWireDate(const std::optional<QString>& text) {
    if (!text)
        return std::nullopt;
    static const QRegularExpression re(QStringLiteral("^(\\d{4})-(\\d{2})-(\\d{2})$"));
    const auto m = re.match(text->trimmed());
    if (!m.hasMatch())
        return std::nullopt;
    return realDatePd(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
}

QString wireToDisplayDate(const std::optional<QString>& text) {
    if (!text || text->isEmpty())
        return {};
    // Unlike parseWireDate, the pattern is not anchored at the end and the date is not checked. So
    // a YYYY-MM-DDThh:mm timestamp shows as its DD.MM.YYYY part.
    static const QRegularExpression re(QStringLiteral("^(\\d{4})-(\\d{2})-(\\d{2})"));
    const auto m = re.match(*text);
    if (!m.hasMatch())
        return *text;
    return m.captured(3) + QLatin1Char('.') + m.captured(2) + QLatin1Char('.') + m.captured(1);
}

QString displayToWireDate(const QString& text) {
    const QString t = text.trimmed();
    static const QRegularExpression re(QStringLiteral("^(\\d{2})\\.(\\d{2})\\.(\\d{4})$"));
    const auto m = re.match(t);
    if (!m.hasMatch())
        return t;
    // An impossible date such as 31.02 of any year is returned as typed instead of being
    // converted.
    if (!realDatePd(m.captured(3).toInt(), m.captured(2).toInt(), m.captured(1).toInt()))
        return t;
    return m.captured(3) + QLatin1Char('-') + m.captured(2) + QLatin1Char('-') + m.captured(1);
}
