#pragma once

#include <QDate>
#include <QJsonObject>
#include <QMap>
#include <QString>

#include <optional>

// The checks of the own profile, the password and the advisory passport checks of the settings
// page. Messages are in the interface language.

// Message texts of the checks.
namespace ProfileMsg {
QString lastNameReq();
QString lastNameBad();
QString firstNameReq();
QString firstNameBad();
QString patronymicBad();
QString dateBad();
QString birthBad();
QString birthRange();
QString genderBad();
QString emailBad();
QString emailLong();
QString addressLong();
QString seriesBad();
QString seriesReq();
QString numberBad();
QString numberReq();
QString pinflBad();
QString issuedByLong();
QString issuedFuture();
QString expiresBeforeIssued();
QString phoneBad();
QString phoneSame();
QString codeBad();
QString pwCurrentReq();
QString pwWeak();
QString pwSame();
QString pwMismatch();
} // namespace ProfileMsg

// Field key to message for the keys the values hold (wire forms: dates YYYY-MM-DD); empty = valid.
QMap<QString, QString> validateProfile(const QJsonObject& values, const QDate& today);

// At least 8 characters with an ASCII letter and a digit.
bool passwordMeetsPolicy(const QString& password);
// 0 to 4; a password that breaks the policy never scores above 1.
int passwordStrength(const QString& password);
// "current", "next", "confirm" to message; empty when the form is valid.
QMap<QString, QString> validatePasswordChange(const QString& current, const QString& next,
                                              const QString& confirm);

// A warning when the PINFL disagrees with the birth date (digits 2 to 7, DDMMYY) or the gender
// (first digit odd for men).
std::optional<QString> pinflHint(const QString& birthDate, const std::optional<QString>& gender,
                                 const QString& pinfl);
// A warning when the passport has expired or expires within 90 days.
std::optional<QString> passportExpiryWarning(const std::optional<QString>& expiresAt, const QDate& today);
