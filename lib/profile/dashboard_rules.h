#pragma once

#include "profile/me_records.h"

#include <QJsonObject>
#include <QList>
#include <QPair>
#include <QString>

#include <optional>

// The dashboard's wording and colour rules, kept apart from the widgets so that they can be checked
// on their own. Colours are named by their meaning; the widgets map a tone to the theme's colour.
namespace profile {

enum class Tone { good, warning, bad, info, neutral, primary, violet };

struct Label {
    QString text;
    Tone tone = Tone::neutral;
    bool operator==(const Label&) const = default;
};

// Initials for the avatar badge: "?" for no name, one letter for one word, else two.
QString profileInitials(const QString& name);
// The label of a known role code ("prof.role.<code>"), or none.
std::optional<QString> roleLabel(const QString& code);
// Pay scheme of the profile in words ("Percentage · 2,5% + 3 000 000 soʻm").
QString salaryTypeLabel(const MeProfile& profile);
// Today's presence: label and tone ("ishda", "tushlikda", "ketgan", anything else: not in).
Label todayStatusLabel(const QString& status);
Label attendanceStatus(const AttendanceDay& day);
Label salaryStatus(const QString& status);
std::optional<QString> advanceMethodLabel(const QString& method);
// Tone of an access event type.
Tone accessEventTone(const QString& type);
// Punctuality colour by the unrounded value: good from 90, warning from 70, bad below.
std::optional<Tone> punctualityTone(std::optional<double> percent);

// Seconds as fmtHoursLong of the whole minutes (rounded).
QString fmtSeconds(qint64 seconds);

// The change chip of a percentage: "↑ 12%" good, "↓ 38%" bad, "0%" neutral between -0.5 and 0.5;
// "999+" from 999.
Label deltaChip(double delta);
// The percentage change of the orders count against the previous period; none without one.
std::optional<double> ordersDelta(const OrdersStats& orders);
// The average order amount shown on the tile.
double averageOrder(const OrdersStats& orders);

// The page numbers a pager offers, none standing for a gap.
QList<std::optional<int>> pageWindow(int current, int count);
// The status rows of the orders tab: known codes in their fixed order, then others, counts above 0.
QList<QPair<QString, StatusBucket>> orderStatusRows(const OrdersStats& orders);

// The custom range picked in the dialog, shortened to at most 366 calendar days (the start moves).
QPair<QDate, QDate> clampCustomRange(const QDate& start, const QDate& end);

// What the header card shows; the profile first, the signed-in user's map where it lacks a value.
struct HeaderInfo {
    QString name;
    QString roleLabel;
    QString phone;  // "—" when none
    QString login;  // "—" when none
    QString number; // "ID 42" or "—"
    std::optional<qint64> tenureDays;
    bool showPosition = false;
};
HeaderInfo headerInfo(const MeProfile& profile, const QJsonObject& user, const QDate& today);

// The tooltip of the estimated salary tile (lines), empty when there is nothing to say.
QString salaryTooltip(const std::optional<SalaryEstimate>& estimate);
// The tooltip of the orders tile when a previous period is known.
std::optional<QString> previousPeriodTooltip(const OrdersStats& orders);

} // namespace profile
