#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>

#include <optional>

// Lenient readers of server JSON. The server is not always strict about types (a number may arrive
// as a number or as text), so screens read values through these instead of QJsonValue's own
// accessors. None of them fails.

// The value's text form as it is: texts unchanged, numbers in their shortest form ("12", "12.5"),
// booleans as "true"/"false", maps and lists as compact JSON; empty for null and undefined.
QString textForm(const QJsonValue& value);

// The value's text form with surrounding blanks removed; none when the value is absent (null or
// undefined) or the trimmed text is empty. Numbers read in their shortest form ("12", "12.5"),
// booleans as "true"/"false", maps and lists as compact JSON.
std::optional<QString> toStr(const QJsonValue& value);

// A text, trimmed, read as a decimal number in plain notation or with an exponent ("12.5", "-3",
// "1e3"; no group separators, whatever the machine's locale); none when it does not read or the
// number is not finite.
std::optional<double> parseReal(const QString& text);

// A number: a JSON number as it is; any other value read as its text form as a decimal number
// (blanks around allowed). Absent values, texts that are not numbers, and non-finite results read 0.
double toDouble(const QJsonValue& value);

// toDouble rounded to the nearest integer, halves away from zero, held within the 64-bit range.
qint64 toInt(const QJsonValue& value);

// The value as a map when it is one; otherwise an empty map.
QJsonObject asMap(const QJsonValue& value);

// The maps of a list, in order (items that are not maps are skipped); otherwise an empty list.
QList<QJsonObject> asMapList(const QJsonValue& value);

// Strictly the JSON literal true: no number, text or other value counts.
bool isLiteralTrue(const QJsonValue& value);
