/*
 * Turns server answers into ApiException values: fromEnvelope reads the error envelope of a JSON
 * body, jsonText renders each of its members as display text, and the constructor fixes the what()
 * text from code and message. Any body without an "error" object becomes the generic ERROR code
 * with the localized api.error message.
 */
#include "core/api_exception.h"

#include "l10n/l10n.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

// Renders a JSON value as text: strings as they are, numbers in shortest form (42.0 gives "42",
// 0.5 gives "0.5"), booleans as true or false, null and missing as the empty text, and arrays or
// objects as compact JSON.
QString jsonText(const QJsonValue& v) {
    if (v.isString())
        return v.toString();
    if (v.isDouble())
        return QString::number(v.toDouble(), 'g', QLocale::FloatingPointShortest);
    if (v.isBool())
        return v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    if (v.isNull() || v.isUndefined())
        return QString();
    return QString::fromUtf8(
        QJsonDocument(v.isArray() ? QJsonDocument(v.toArray()) : QJsonDocument(v.toObject()))
            .toJson(QJsonDocument::Compact));
}

} // namespace

ApiException::ApiException(QString code, QString message, std::optional<int> status,
                           std::optional<QMap<QString, QStringList>> fields,
                           std::optional<QVariantMap> details)
    : code_(std::move(code)), message_(std::move(message)), status_(status), fields_(std::move(fields)),
      details_(std::move(details)) {
    // Kept as a member so that the pointer what() answers stays valid for as long as the exception
    // lives.
    what_ = (code_ + ": " + message_).toUtf8();
}

ApiException ApiException::fromEnvelope(const QJsonValue& body, std::optional<int> status) {
    if (body.isObject() && body.toObject().value("error").isObject()) {
        const QJsonObject error = body.toObject().value("error").toObject();
        const QJsonValue code = error.value("code");
        const QJsonValue message = error.value("message");
        std::optional<QMap<QString, QStringList>> fields;
        if (error.value("fields").isObject()) {
            QMap<QString, QStringList> map;
            const QJsonObject f = error.value("fields").toObject();
            for (auto it = f.begin(); it != f.end(); ++it) {
                QStringList texts;
                // A field may carry a list of messages or a single value; either way it becomes a
                // list, so {"email": "taken"} gives ["taken"].
                if (it.value().isArray()) {
                    for (const QJsonValue& item : it.value().toArray())
                        texts.append(jsonText(item));
                } else {
                    texts.append(jsonText(it.value()));
                }
                map.insert(it.key(), texts);
            }
            fields = map;
        }
        std::optional<QVariantMap> details;
        if (error.value("details").isObject())
            details = error.value("details").toObject().toVariantMap();
        // Only a missing or null code or message falls back to the default; any other type, such
        // as a number, is used through jsonText.
        const bool noCode = code.isUndefined() || code.isNull();
        const bool noMessage = message.isUndefined() || message.isNull();
        return ApiException(noCode ? QStringLiteral("ERROR") : jsonText(code),
                            noMessage ? l10n::tr("api.error") : jsonText(message), status, fields, details);
    }
    return ApiException(QStringLiteral("ERROR"), l10n::tr("api.error"), status);
}

QString ApiException::fieldMessage(const QString& field) const {
    if (!fields_)
        return QString();
    const auto it = fields_->constFind(field);
    if (it == fields_->cend() || it->isEmpty())
        return QString();
    return it->first();
}
