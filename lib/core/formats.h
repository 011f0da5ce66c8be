#pragma once

#include <QDate>
#include <QDateTime>
#include <QJsonValue>
#include <QString>

#include <optional>

// Display formats of dates, durations and money, in the current interface language. Date-times
// are shown with the fields they carry (business times from the clock helpers); an invalid value
// or none shows "—".

QString fmtDate(const QDateTime& dateTime); // 05.03.2025
QString fmtDate(const std::optional<QDateTime>& dateTime);
QString fmtDate(const QDate& date);
QString fmtDateShort(const QDateTime& dateTime); // 05.03
QString fmtDateShort(const std::optional<QDateTime>& dateTime);
QString fmtTime(const QDateTime& dateTime); // 09:07
QString fmtTime(const std::optional<QDateTime>& dateTime);
QString fmtDateTime(const QDateTime& dateTime); // 05.03.2025 09:07
QString fmtDateTime(const std::optional<QDateTime>& dateTime);

// Minutes as h:mm (75 gives 1:15); "—" below 1.
QString fmtHm(qint64 minutes);
// Minutes in words: "2 h 5 min", "59 min", "2 h"; "0 h" for 0 or less.
QString fmtHoursLong(qint64 minutes);
// A length of service in days: "1 year 1 month", "1 month 15 days"; "started today" below 1.
QString fmtTenure(qint64 days);

// A date range in words: "3–9 March 2025", "28 February – 3 March 2025",
// "30 December 2024 – 2 January 2025".
QString fmtRangeHuman(const QDate& from, const QDate& to);
QString fmtRangeHuman(const QDateTime& from, const QDateTime& to);

// A month key yyyy-MM in words ("March 2025"); "—" for none; anything unreadable as it is.
QString fmtMonthKey(const QJsonValue& value);
QString fmtMonthKey(const QString& text);

// Whole so'm with digit groups of three separated by a blank (1 234 568); none reads 0.
// Halves round away from zero; the machine's locale plays no part.
QString fmtMoneyNum(std::optional<double> amount);
// fmtMoneyNum, a blank and the currency word of the interface language (1 500 soʻm).
QString fmtMoney(std::optional<double> amount);
