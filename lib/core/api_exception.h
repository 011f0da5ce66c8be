#pragma once

#include <QJsonValue>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <exception>
#include <optional>

// The error of every server call. `message` is already in the interface language.
class ApiException : public std::exception {
public:
    ApiException(QString code, QString message, std::optional<int> status = std::nullopt,
                 std::optional<QMap<QString, QStringList>> fields = std::nullopt,
                 std::optional<QVariantMap> details = std::nullopt);

    // Builds the error from any answer body and its status: the server's envelope
    // {"error": {"code", "message", "fields", "details"}} when there is one.
    static ApiException fromEnvelope(const QJsonValue& body, std::optional<int> status);

    const QString& code() const { return code_; }
    const QString& message() const { return message_; }
    std::optional<int> status() const { return status_; }
    const std::optional<QMap<QString, QStringList>>& fields() const { return fields_; }
    const std::optional<QVariantMap>& details() const { return details_; }

    // The first message for one input field, if the server sent any.
    QString fieldMessage(const QString& field) const;

    const char* what() const noexcept override { return what_.constData(); }

private:
    QString code_;
    QString message_;
    std::optional<int> status_;
    std::optional<QMap<QString, QStringList>> fields_;
    std::optional<QVariantMap> details_;
    QByteArray what_;
};
