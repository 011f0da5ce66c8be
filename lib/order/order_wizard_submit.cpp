// The submission of an order from the wizard: customer, calculation, measurement link, order,
// files and confirmation.

#include "core/api.h"
#include "core/json_read.h"
#include "l10n/l10n.h"
#include "order/dims.h"
#include "order/order_wizard_state.h"
#include "order/wizard_services.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTimer>
#include <qcoro/qcorosignal.h>

#include <chrono>

namespace {

// The wizard ended while a step was awaited: the rest of the submission is dropped.
struct WizardGone {};

// Writes the object out as compact JSON text and parses it back, which gives the frozen copy its
// own data apart from the wizard's live module or design.
QJsonObject deepCopy(const QJsonObject& o) {
    return QJsonDocument::fromJson(QJsonDocument(o).toJson(QJsonDocument::Compact)).object();
}

// Reads the value's text as a 64-bit integer: "42" gives 42, while "4.2" or a missing text gives
// nullopt, because toLongLong accepts only whole numbers.
std::optional<qint64> wholeNumber(const QJsonValue& v) {
    bool ok = false;
    const qint64 n = toStr(v).value_or(QString()).toLongLong(&ok);
    return ok ? std::optional(n) : std::nullopt;
}

} // namespace

void OrderWizardState::setAttachedFiles(const QStringList& files) {
    attachedFiles_ = files;
    rebuild();
}

// No rebuild is needed here: the note is only read, trimmed, when a fresh submission freezes it.
void OrderWizardState::setNote(const QString& note) {
    note_ = note;
}

// Starts the submission without waiting for it. The coroutine holds its own guarded pointer and
// flag, and it swallows every exception so that nothing escapes the detached task.
void OrderWizardState::submit(bool retryConfirmed) {
    [](QPointer<OrderWizardState> self, bool retry) -> QCoro::Task<> {
        try {
            co_await self->submitTask(retry);
        } catch (...) {
        }
    }(this, retryConfirmed);
}

QCoro::Task<> OrderWizardState::submitTask(bool retryConfirmed) {
    QPointer<OrderWizardState> self(this);
    // Does nothing while a submission runs, when there is no confirmation service, or once the
    // order is already confirmed.
    if (submitting_ || !confirmation_ || confirmation_->confirmed())
        co_return;
    // Module, design, files and note are frozen only while no order exists. A later attempt on an
    // existing order reuses them and keeps the upload count, so later edits do not change what is
    // sent.
    if (!handoff_.order()) {
        if (!takenDraft_)
            co_return;
        if (!moduleSkipped_ && !chosenModule_) {
            Q_EMIT toast(l10n::tr(QStringLiteral("o.wiz.selectCrmModule")), true);
            co_return;
        }
        // After a broken-off order request, the caller must answer retryConfirmationNeeded by
        // calling submit(true).
        if (orderStateUnknown_ && !retryConfirmed) {
            Q_EMIT retryConfirmationNeeded();
            co_return;
        }
        frozenModule_ = moduleSkipped_ || !chosenModule_ ? QJsonObject() : deepCopy(*chosenModule_);
        frozenDesign_ = moduleSkipped_ ? QJsonObject() : deepCopy(design_);
        frozenFiles_ = attachedFiles_;
        frozenNote_ = note_.trimmed();
        uploadedFiles_ = 0;
    }
    std::optional<qint64> customer;
    try {
        // The customer is committed before the submitting flag is raised, so a failure here leaves
        // the flag off and only shows a toast.
        customer = co_await confirmation_->commitCustomer();
    } catch (const ApiException& e) {
        if (self)
            Q_EMIT toast(e.message(), true);
        co_return;
    }
    if (!self || !customer || !confirmation_)
        co_return;
    setSubmitting(true);
    try {
        // Hands the handoff both steps as callbacks. It decides whether to create the order,
        // attach its files, or do both.
        const QJsonObject order = co_await handoff_.submit(
            [this](QJsonObject o) { return attachFiles(std::move(o)); }, [this] { return createOrder(); });
        if (!self)
            co_return;
        rebuild();
        // Only a confirmed order gets the success toast with its number and the orderCreated
        // signal.
        const bool confirmed = co_await confirmation_->confirmOrder(order);
        if (!self)
            co_return;
        if (confirmed) {
            Q_EMIT toast(l10n::tr(QStringLiteral("o.wiz.confirmedSent"),
                                  {{QStringLiteral("number"),
                                    toStr(order.value(QStringLiteral("number"))).value_or(QString())}}),
                         false);
            Q_EMIT orderCreated();
        }
    } catch (const WizardGone&) {
        co_return;
    } catch (const ApiException& e) {
        if (self)
            Q_EMIT toast(e.message(), true);
    } catch (const OrderFormatError& e) {
        if (self)
            Q_EMIT toast(e.message(), true);
    } catch (...) {
        // Any other exception falls back to a generic localized error message.
        if (self)
            Q_EMIT toast(l10n::tr(QStringLiteral("o.wiz.designSaveError")), true);
    }
    // Every path that raised the submitting flag and kept the state alive ends up here and lowers
    // it, whether it succeeded or failed.
    if (self)
        setSubmitting(false);
}

QCoro::Task<QJsonObject> OrderWizardState::createOrder() {
    QPointer<OrderWizardState> self(this);
    // takenDraft_ must be set: submitTask returned early without it before freezing.
    const QJsonObject draft = *takenDraft_;
    RequestOptions calcOptions;
    calcOptions.body = QJsonValue(calculationBody(draft));
    const QJsonValue calc = co_await Api::instance().request(
        QStringLiteral("POST"), QStringLiteral("/v1/calculations"), std::move(calcOptions));
    if (!self)
        throw WizardGone{};
    // A non-object answer becomes BAD_RESPONSE. The calculation_id is passed on as given, even if
    // it is absent.
    if (!calc.isObject())
        throw ApiException(QStringLiteral("BAD_RESPONSE"), l10n::tr(QStringLiteral("o.wiz.badAnswer")));
    const QJsonValue calculationId = calc.toObject().value(QStringLiteral("calculation_id"));

    // Whether a module goes with the order follows the frozen module, not the current choice, and
    // the depth is sent only with a module.
    const bool withModule = !frozenModule_.isEmpty();
    const std::optional<double> depth = withModule ? depthMm() : std::nullopt;
    const QJsonObject link = co_await measurementLink(draft, depth);
    if (!self || !confirmation_)
        throw WizardGone{};

    OrderTerms terms;
    terms.customerId = confirmation_->committedCustomerId();
    terms.paymentType = confirmation_->paymentType();
    terms.rushBody = confirmation_->rushBody();
    if (references_)
        terms.referenceDraftToken = references_->referenceDraftToken();
    // The confirmation's due date wins. Otherwise the draft's due_date is used only if it is a
    // valid ISO date string; if neither applies, no due date is set.
    if (const std::optional<QDate> due = confirmation_->dueDate())
        terms.dueDate = due->toString(QStringLiteral("yyyy-MM-dd"));
    else if (const QJsonValue d = draft.value(QStringLiteral("due_date"));
             d.isString() && QDate::fromString(d.toString(), Qt::ISODate).isValid())
        terms.dueDate = d.toString();

    RequestOptions orderOptions;
    orderOptions.body = QJsonValue(orderBody(draft, terms, frozenModule_, depth, calculationId, link));
    // The same key goes out on every attempt from this wizard, so a retry after a lost answer can
    // be recognised.
    orderOptions.headers.insert(QStringLiteral("Idempotency-Key"), idempotencyKey_);
    QJsonValue order;
    try {
        order = co_await Api::instance().request(QStringLiteral("POST"), QStringLiteral("/v1/orders"),
                                                 std::move(orderOptions));
    } catch (const ApiException& e) {
        // A network failure may have come after the server created the order. The flag forces
        // explicit confirmation before the next try, and the localized message reaches the user as
        // an OrderFormatError. Other errors are rethrown and leave the flag unchanged.
        if (self && e.code() == QLatin1String("NETWORK")) {
            // The answer may be lost after the server created the order: never create again silently.
            orderStateUnknown_ = true;
            throw OrderFormatError(l10n::tr(QStringLiteral("o.wiz.orderUnknown")));
        }
        throw;
    }
    if (!self)
        throw WizardGone{};
    // Any answer that arrives clears the unknown state, even one that turns out to be malformed.
    orderStateUnknown_ = false;
    if (!order.isObject())
        throw ApiException(QStringLiteral("BAD_RESPONSE"), l10n::tr(QStringLiteral("o.wiz.badAnswer")));
    co_return order.toObject();
}

QCoro::Task<> OrderWizardState::attachFiles(QJsonObject order) {
    QPointer<OrderWizardState> self(this);
    rebuild();
    // The order's id must read as a whole number, or no file can be posted.
    const std::optional<qint64> id = wholeNumber(order.value(QStringLiteral("id")));
    if (!id)
        throw OrderFormatError(l10n::tr(QStringLiteral("o.wiz.noOrderId")));
    // Files already posted by an earlier attempt are not posted again.
    for (int i = uploadedFiles_; i < frozenFiles_.size(); ++i) {
        const QString path = frozenFiles_.at(i);
        MultipartBody form;
        form.fields.append({QStringLiteral("category"), QStringLiteral("artwork")});
        // The note is sent as the comment with each file, not once per order.
        if (!frozenNote_.isEmpty())
            form.fields.append({QStringLiteral("comment"), frozenNote_});
        MultipartFile file;
        file.field = QStringLiteral("file");
        file.fileName = QFileInfo(uploadFileName(path)).fileName();
        file.path = path;
        form.files.append(file);
        RequestOptions options;
        options.body = std::move(form);
        // Each upload gets its own 180 s limit.
        options.timeout = std::chrono::milliseconds(uploadTimeoutMs);
        co_await Api::instance().request(QStringLiteral("POST"),
                                         QStringLiteral("/v1/orders/%1/files").arg(*id), std::move(options));
        if (!self)
            throw WizardGone{};
        // The count moves forward only after the server accepted the file.
        uploadedFiles_ = i + 1;
    }
}

QCoro::Task<QJsonObject> OrderWizardState::measurementLink(QJsonObject draft, std::optional<double> depth) {
    QPointer<OrderWizardState> self(this);
    // An empty object means the order is sent without a measurement link.
    if (moduleSkipped_ || !chosenModule_ || !measurement_)
        co_return QJsonObject();
    co_await syncMeasurement();
    if (!self)
        throw WizardGone{};
    co_await awaitMeasurement();
    if (!self)
        throw WizardGone{};
    WizardMeasurement* m = measurement_;
    // Only a finished, current, fitting and not invalid measurement is linked. A timed-out wait
    // that leaves the measurement busy or stale ends here without a link.
    if (!m || !m->hasResult() || !m->hasRevision() || m->stale() || m->anyDoesNotFit() ||
        m->validity() == QLatin1String("invalid"))
        co_return QJsonObject();
    if (!measurementMatchesDraft(depth, draft, m->resultQuantity(), m->dimensionNames(),
                                 m->handoffParameters()))
        co_return QJsonObject();
    // Reuses the current snapshot if there is one; otherwise it saves one, and a failed save gives
    // no link.
    std::optional<qint64> snapshot = m->snapshotCurrent() ? m->snapshotId() : co_await m->save();
    if (!self)
        throw WizardGone{};
    if (!snapshot || !measurement_)
        co_return QJsonObject();
    QJsonObject link;
    const std::optional<qint64> revision = measurement_->revisionId();
    // A missing revision is sent as JSON null.
    link.insert(QStringLiteral("module_revision_id"), revision ? QJsonValue(*revision) : QJsonValue());
    link.insert(QStringLiteral("measurement_snapshot_id"), *snapshot);
    co_return link;
}

QCoro::Task<> OrderWizardState::syncMeasurement() {
    QPointer<OrderWizardState> self(this);
    if (moduleSkipped_ || !chosenModule_ || !takenDraft_ || !measurement_)
        co_return;
    const QJsonObject draft = *takenDraft_;
    // A draft without a quantity leaves the quantity input empty.
    const std::optional<qint64> quantity = draft.contains(QStringLiteral("quantity"))
                                               ? std::optional(toInt(draft.value(QStringLiteral("quantity"))))
                                               : std::nullopt;
    // If the same module is loaded with a revision, only the quantity changes; otherwise the
    // module is loaded again with the quantity.
    if (measurement_->moduleCode() == chosen_->code && measurement_->hasRevision())
        measurement_->setInput(QStringLiteral("quantity"), quantity ? QString::number(*quantity) : QString());
    else
        co_await measurement_->useModule(*chosenModule_, quantity);
    if (!self || !measurement_ || !measurement_->hasRevision())
        co_return;
    const QStringList names = measurement_->dimensionNames();
    // Width is always set. Height and depth are set only if the module has those dimensions, and
    // depth comes from the wizard's own field, not from the draft.
    measurement_->setInput(QStringLiteral("width"),
                           dimTextOf(toDouble(draft.value(QStringLiteral("width_mm")))));
    if (names.contains(QStringLiteral("height")))
        measurement_->setInput(QStringLiteral("height"),
                               dimTextOf(toDouble(draft.value(QStringLiteral("height_mm")))));
    if (names.contains(QStringLiteral("depth")))
        measurement_->setInput(QStringLiteral("depth"), dimTextOf(depthMm()));
    // The material is passed on only when the draft's material_id is a whole number.
    if (const std::optional<qint64> material = wholeNumber(draft.value(QStringLiteral("material_id"))))
        setMeasMaterial(*material);
    if (measurement_->mode() != QLatin1String("production_plan"))
        measurement_->setMode(QStringLiteral("production_plan"));
}

QCoro::Task<> OrderWizardState::awaitMeasurement() {
    QPointer<WizardMeasurement> m(measurement_);
    if (!m || !m->busy())
        co_return;
    // The deadline is fixed once, so repeated changed signals cannot stretch the total wait past
    // 15 s.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(measurementWaitMs);
    while (m && m->busy()) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            co_return; // running out of time is not an error
        // Waits for the next change, for at most the time left. The guarded pointer ends the loop
        // if the measurement is destroyed.
        co_await qCoro(m.data(), &WizardMeasurement::changed, left);
    }
}
