#pragma once

#include <QJsonValue>
#include <QString>

// Millimetre values as the order wizard reads, writes and sends them. Rounding to a whole number is
// half away from zero throughout.

// Typed size: trimmed, a comma read as a decimal point; a positive finite value rounded to 0.01 mm,
// anything else 0.
double parseDimMm(const QString& text);

// A value rounded to 0.01 mm, written without decimals when whole (12), else with two decimals and
// one trailing zero dropped (12.5, 12.35).
QString fmtDimMm(double mm);

// parseDimMm of the text as the number sent to the server: an integer when whole (90, not 90.0).
QJsonValue dimMmValue(const QString& text);

// A number as JSON: an integer when whole, else the double.
QJsonValue jsonNumber(double value);

// A value rounded to 0.1 mm.
double netMmValue(double mm);

// The area of a net in whole cm² (the sides rounded to 0.1 mm first).
QString netAreaCm2(double widthMm, double heightMm);

// Millimetres rounded to 0.1, written with one decimal only when fractional (305.3, 210).
QString schemeMm(double mm);

// A whole number typed in an input: trimmed and read as an integer; blanks or separators inside, or
// decimals, read as 0.
qint64 parseWholeNumber(const QString& text);

// A number rounded half away from zero to `decimals` places.
double roundHalfAway(double value, int decimals = 0);

// A number written with at most `decimals` places, without trailing zeros or a trailing point.
QString fmtTrimmed(double value, int decimals);
