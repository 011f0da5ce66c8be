#pragma once

#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>
#include <stdexcept>

// A text error whose message is meant for the manager (already in the interface language).
class OrderFormatError : public std::runtime_error {
public:
    explicit OrderFormatError(const QString& message)
        : std::runtime_error(message.toStdString()), message_(message) {}
    const QString& message() const { return message_; }

private:
    QString message_;
};

// Keeps the created order of one wizard across retries, so that at most one order is created and
// the files are attached once: a retry starts again at the step that failed.
class CatalogOrderHandoff {
public:
    using Create = std::function<QCoro::Task<QJsonObject>()>;
    using Attach = std::function<QCoro::Task<>(QJsonObject order)>;

    std::optional<QJsonObject> order() const { return order_; }
    bool attachDone() const { return attachDone_; }
    bool running() const { return running_; }

    // Fails with std::logic_error("Submission is already running") while one runs.
    QCoro::Task<QJsonObject> submit(Attach attach, Create create);

private:
    std::optional<QJsonObject> order_;
    bool running_ = false;
    bool attachDone_ = false;
};

// The body of "/v1/calculations" built from a calculation draft.
QJsonObject calculationBody(const QJsonObject& draft);

// What the order body needs besides the draft.
struct OrderTerms {
    std::optional<qint64> customerId;
    QString paymentType;
    QJsonObject rushBody;
    std::optional<QString> referenceDraftToken;
    std::optional<QString> dueDate; // yyyy-MM-dd
};

// The body of "/v1/orders": the terms and one item carrying the calculation.
QJsonObject orderBody(const QJsonObject& draft, const OrderTerms& terms, const QJsonObject& frozenModule,
                      std::optional<double> depthMm, const QJsonValue& calculationId,
                      const QJsonObject& measurementLink);

// The measured parameters belong to the draft's sizes and quantity.
bool measurementMatchesDraft(std::optional<double> depth, const QJsonObject& draft,
                             std::optional<qint64> quantity, const QStringList& names,
                             const QJsonObject& parameters);

// The file name sent for a local path: the part after the last slash or backslash.
QString uploadFileName(const QString& path);
