/*
 * Builds the request bodies for saving a calculation and creating an order from a calculation
 * draft, and runs the create-then-attach order handoff. `submit` remembers the created order and
 * whether the attach step finished, so a retry after a failure repeats only the step that failed.
 * `calculationBody` and `orderBody` copy draft members under their request names; `member` turns a
 * missing one into an explicit null so the key is still sent. `measurementMatchesDraft` checks
 * measured parameters against the draft's sizes and quantity within a small tolerance, and
 * `uploadFileName` strips the directory from a local path.
 */
#include "order/order_submission.h"

#include "core/json_read.h"
#include "order/dims.h"

#include <QJsonArray>

#include <cmath>

// `order_` is stored only after `create` succeeds, and `attachDone_` is set only after `attach`
// completes. A failed create therefore runs create again on retry, and a failed attach reuses the
// stored order.
QCoro::Task<QJsonObject> CatalogOrderHandoff::submit(Attach attach, Create create) {
    if (running_)
        throw std::logic_error("Submission is already running");
    running_ = true;
    try {
        if (!order_)
            order_ = co_await create();
        if (!attachDone_) {
            co_await attach(*order_);
            attachDone_ = true;
        }
    } catch (...) {
        // Cleared before rethrowing so the next retry is not rejected as already running.
        running_ = false;
        throw;
    }
    running_ = false;
    co_return *order_;
}

namespace {

// A missing key becomes an explicit null. Inserting an undefined value into a QJsonObject removes
// the key, so without this the key would vanish from the body.
QJsonValue member(const QJsonObject& o, const char* key) {
    const QJsonValue v = o.value(QLatin1String(key));
    return v.isUndefined() ? QJsonValue(QJsonValue::Null) : v;
}

bool absent(const QJsonValue& v) {
    return v.isUndefined() || v.isNull();
}

// The cost of a draft as a number: a number, or a text that reads as one; else 0.
QJsonValue costNumber(const QJsonValue& v) {
    // For example, " 1250.5 " gives 1250.5. "abc", a non-finite result, null or a missing value
    // all give 0.
    if (v.isDouble())
        return v;
    if (v.isString()) {
        bool ok = false;
        const double d = v.toString().trimmed().toDouble(&ok);
        if (ok && std::isfinite(d))
            return jsonNumber(d);
    }
    return 0;
}

} // namespace

// `quantity` falls back to `calc_quantity` when it is missing or null, and `braq` is sent as
// `braq_qty`, defaulting to 0. `die_cut` is always "none".
QJsonObject calculationBody(const QJsonObject& draft) {
    QJsonObject b;
    b.insert(QStringLiteral("product_type_id"), member(draft, "product_type_id"));
    b.insert(QStringLiteral("material_id"), member(draft, "material_id"));
    b.insert(QStringLiteral("width_mm"), member(draft, "width_mm"));
    b.insert(QStringLiteral("height_mm"), member(draft, "height_mm"));
    const QJsonValue quantity = draft.value(QStringLiteral("quantity"));
    b.insert(QStringLiteral("quantity"), absent(quantity) ? member(draft, "calc_quantity") : quantity);
    const QJsonValue braq = draft.value(QStringLiteral("braq"));
    b.insert(QStringLiteral("braq_qty"), absent(braq) ? QJsonValue(0) : braq);
    b.insert(QStringLiteral("colors_front"), member(draft, "colors_front"));
    b.insert(QStringLiteral("colors_back"), member(draft, "colors_back"));
    b.insert(QStringLiteral("finishing"), member(draft, "finishing"));
    b.insert(QStringLiteral("die_cut"), QStringLiteral("none"));
    // These optional members are left out entirely rather than sent as null when the draft lacks
    // them.
    for (const char* key : {"per_sheet", "piece_mm", "divisions", "sub_sheet_mm", "finishing_sides",
                            "finishing_prices", "ctp", "print", "extra_items"}) {
        const QJsonValue v = draft.value(QLatin1String(key));
        if (!absent(v))
            b.insert(QLatin1String(key), v);
    }
    return b;
}

// With a non-empty frozen module, the item name becomes "module name — draft name" (e.g. "Box A —
// Lid") and carries the module's id. Without one, only the draft name is used.
QJsonObject orderBody(const QJsonObject& draft, const OrderTerms& terms, const QJsonObject& frozenModule,
                      std::optional<double> depthMm, const QJsonValue& calculationId,
                      const QJsonObject& measurementLink) {
    const bool withModule = !frozenModule.isEmpty();
    QJsonObject item;
    item.insert(QStringLiteral("product_type_id"), member(draft, "product_type_id"));
    const QString draftName = toStr(draft.value(QStringLiteral("name"))).value_or(QString());
    item.insert(QStringLiteral("name"),
                withModule ? toStr(frozenModule.value(QStringLiteral("name"))).value_or(QString()) +
                                 QStringLiteral(" \u2014 ") + draftName
                           : draftName);
    if (withModule)
        item.insert(QStringLiteral("packaging_module_id"), member(frozenModule, "id"));
    item.insert(QStringLiteral("width_mm"), member(draft, "width_mm"));
    item.insert(QStringLiteral("height_mm"), member(draft, "height_mm"));
    // A default QJsonValue is null, so `depth_mm` is sent as null unless a module is attached and
    // a depth was given.
    item.insert(QStringLiteral("depth_mm"), withModule && depthMm ? jsonNumber(*depthMm) : QJsonValue());
    item.insert(QStringLiteral("quantity"), member(draft, "quantity"));
    const QJsonValue braq = draft.value(QStringLiteral("braq"));
    // Only a positive numeric `braq` becomes `defect_limit_qty`; zero, text or missing leaves the
    // key out.
    if (braq.isDouble() && braq.toDouble() > 0)
        item.insert(QStringLiteral("defect_limit_qty"), braq);
    item.insert(QStringLiteral("material_id"), member(draft, "material_id"));
    item.insert(QStringLiteral("finishing"), member(draft, "finishing"));
    item.insert(QStringLiteral("colors_front"), member(draft, "colors_front"));
    item.insert(QStringLiteral("colors_back"), member(draft, "colors_back"));
    item.insert(QStringLiteral("unit_price"), member(draft, "unit"));
    item.insert(QStringLiteral("total_price"), member(draft, "total"));
    item.insert(QStringLiteral("cost_price"), costNumber(draft.value(QStringLiteral("cost"))));
    item.insert(QStringLiteral("calculation_id"), calculationId);
    // Each link key is copied only when present, including a present null.
    for (const char* key : {"module_revision_id", "measurement_snapshot_id"})
        if (measurementLink.contains(QLatin1String(key)))
            item.insert(QLatin1String(key), measurementLink.value(QLatin1String(key)));

    QJsonObject b;
    b.insert(QStringLiteral("customer_id"), terms.customerId ? QJsonValue(*terms.customerId) : QJsonValue());
    b.insert(QStringLiteral("payment_type"), terms.paymentType);
    // The rush members are inserted after `customer_id` and `payment_type`, so a rush member with
    // either name replaces it.
    for (auto it = terms.rushBody.begin(); it != terms.rushBody.end(); ++it)
        b.insert(it.key(), it.value());
    if (terms.referenceDraftToken)
        b.insert(QStringLiteral("reference_draft_token"), *terms.referenceDraftToken);
    if (terms.dueDate)
        b.insert(QStringLiteral("due_date"), *terms.dueDate);
    b.insert(QStringLiteral("items"), QJsonArray{item});
    return b;
}

namespace {

// Both values are read as text and parsed. If either does not parse, they count as different.
// Within 0.0005 they match: "120" and "120.0004" are the same.
bool same(const QJsonValue& a, const QJsonValue& b) {
    bool okA = false;
    bool okB = false;
    const double x = toStr(a).value_or(QString()).toDouble(&okA);
    const double y = toStr(b).value_or(QString()).toDouble(&okB);
    return okA && okB && std::abs(x - y) < 0.0005;
}

} // namespace

// Width is always compared; height is compared only when it is a measured dimension.
bool measurementMatchesDraft(std::optional<double> depth, const QJsonObject& draft,
                             std::optional<qint64> quantity, const QStringList& names,
                             const QJsonObject& parameters) {
    if (!same(parameters.value(QStringLiteral("width")), draft.value(QStringLiteral("width_mm"))))
        return false;
    if (names.contains(QStringLiteral("height")) &&
        !same(parameters.value(QStringLiteral("height")), draft.value(QStringLiteral("height_mm"))))
        return false;
    if (names.contains(QStringLiteral("depth"))) {
        QJsonValue compare = depth ? QJsonValue(*depth) : QJsonValue();
        // When no depth is given and there is no height dimension, the draft's `height_mm` is
        // compared instead. For example, names {width, depth} and no depth: parameter depth is
        // checked against `height_mm`. If there is still nothing to compare, depth is skipped.
        if (!depth && !names.contains(QStringLiteral("height")))
            compare = draft.value(QStringLiteral("height_mm"));
        if (!absent(compare) && !same(parameters.value(QStringLiteral("depth")), compare))
            return false;
    }
    // Without a quantity the measurement never matches.
    if (!quantity)
        return false;
    return *quantity == toInt(draft.value(QStringLiteral("quantity")));
}

QString uploadFileName(const QString& path) {
    // `lastIndexOf` gives -1 when there is no separator, so the whole path is kept.
    // "C:\\docs\\a.pdf" gives "a.pdf", and a trailing separator gives an empty name.
    const qsizetype cut = std::max(path.lastIndexOf(QLatin1Char('\\')), path.lastIndexOf(QLatin1Char('/')));
    return path.mid(cut + 1);
}
