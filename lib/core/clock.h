#pragma once

#include <QDate>
#include <QDateTime>
#include <QJsonValue>
#include <QString>
#include <QTime>

#include <functional>
#include <optional>

// The business clock: the manager sees dates and times as they are in Tashkent, UTC+5 all year,
// whatever time zone the computer uses.
//
// A business time is a QDateTime at the fixed offset UTC+5 (Qt::OffsetFromUTC, 18000 s) with whole
// seconds. Its date() and time() are the Tashkent wall-clock fields, it never falls into a daylight
// saving gap of the machine's zone, and it still compares correctly with other instants.

// The offset of Tashkent from UTC, in seconds.
inline constexpr int kTashkentOffsetSecs = 5 * 3600;

// Where the current instant comes from. Tests replace it; an empty function restores the system
// clock. The source may answer an instant in any zone or offset.
using InstantSource = std::function<QDateTime()>;
void setInstantSource(InstantSource source);

// The business time with the given Tashkent wall-clock fields (fractions of a second dropped).
QDateTime tashkentDateTime(const QDate& date, const QTime& time = QTime(0, 0));

// The business time of an instant (in any zone or offset); an invalid instant stays invalid.
QDateTime toTashkent(const QDateTime& instant);

// The current business time. Controllers take this function itself as their source of "now".
QDateTime tashkentNow();

// A business time from a server time text (ISO 8601 date or date-time, time after "T" or a blank,
// optional fraction of seconds, optional "Z" or offset), or none. A value with a zone is an instant
// and is converted to Tashkent; a value without zone is taken as Tashkent wall-clock time; a date
// alone is that date at 00:00. Numbers and other JSON types read as their text form.
std::optional<QDateTime> parseTs(const QJsonValue& value);
std::optional<QDateTime> parseTs(const QString& text);

// The text yyyy-MM-dd with which dates travel to the server (the fields as they are, no zone
// conversion); the empty text for an invalid value.
QString ymd(const QDateTime& dateTime);
QString ymd(const QDate& date);
