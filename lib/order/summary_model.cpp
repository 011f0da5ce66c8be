/*
 * Turns a price preview JSON object into what the calculation summary shows: cost rows from its
 * breakdown, the sheet price line and the paper usage figures. It also formats the profit percent
 * and cleans its input text. Each function reads only its arguments and keeps no state, so they
 * can be called in any order on the same preview. Keys that are absent or hold the wrong JSON type
 * are skipped or give none; they do not stop the rest of the preview from being read.
 */
#include "order/summary_model.h"

#include "core/json_read.h"
#include "l10n/l10n.h"
#include "order/dims.h"

#include <QJsonArray>

#include <algorithm>
#include <cmath>

QString fmtPct(double value) {
    return fmtTrimmed(value, 2);
}

// An empty text is returned unchanged, so the manager can clear the field while typing instead of
// having it snap back to "0".
QString profitInputText(const QString& text) {
    if (text.isEmpty())
        return text;
    bool ok = false;
    // Anything toLongLong rejects counts as 0. That covers "12.5", "abc" and numbers too large for
    // qint64.
    qint64 n = text.toLongLong(&ok);
    if (!ok)
        n = 0;
    // Parsed values are clamped after parsing, so "250" becomes "100" and "-5" becomes "0".
    n = std::clamp<qint64>(n, 0, 100);
    return QString::number(n);
}

namespace {

// Only values stored as JSON numbers count. Strings, booleans, null and missing keys give none, so
// a cost written as "120" is not shown.
std::optional<double> number(const QJsonValue& v) {
    if (v.isDouble())
        return v.toDouble();
    return std::nullopt;
}

// Truncates toward zero, so 7.9 gives 7 and -2.5 gives -2. NaN and infinities give 0, so the cast
// to qint64 never receives them.
qint64 wholePart(const QJsonValue& v) {
    const double d = toDouble(v);
    return std::isfinite(d) ? static_cast<qint64>(std::trunc(d)) : 0;
}

} // namespace

// Walks the preview's "breakdown" array in order and keeps that order in the result. A missing or
// non-array "breakdown" gives an empty list.
QList<CostRow> breakdownRows(const QJsonObject& preview) {
    QList<CostRow> rows;
    for (const QJsonValue& entryValue : preview.value(QStringLiteral("breakdown")).toArray()) {
        const QJsonObject entry = entryValue.toObject();
        const QString key = toStr(entry.value(QStringLiteral("key"))).value_or(QString());
        // The extras entry never becomes a row here; the summary lists extras in a block of their
        // own.
        if (key == QLatin1String("extras"))
            continue;
        const QJsonArray items = entry.value(QStringLiteral("items")).toArray();
        // A finishing entry with items is shown as one row per item instead of one row for the
        // entry. A finishing entry with an empty items array falls through and is treated like any
        // other entry.
        if (key == QLatin1String("finishing") && !items.isEmpty()) {
            for (const QJsonValue& itemValue : items) {
                if (!itemValue.isObject())
                    continue;
                const QJsonObject item = itemValue.toObject();
                const std::optional<double> cost = number(item.value(QStringLiteral("cost")));
                // Written as !(cost > 0) so that zero, negative and NaN costs are all dropped.
                if (!cost || !(*cost > 0))
                    continue;
                // Items the manager agreed a price for get the translated mark appended after a
                // middle dot.
                QString label = l10n::ln(item.value(QStringLiteral("name")));
                if (item.value(QStringLiteral("agreed")).toBool())
                    label += QStringLiteral(" · ") + l10n::tr(QStringLiteral("o.new.agreedMark"));
                rows.append({QStringLiteral("order-fin-") +
                                 toStr(item.value(QStringLiteral("code"))).value_or(QString()),
                             label, *cost});
            }
            // Once the items are listed, the entry's own cost is not shown as a separate row.
            continue;
        }
        const std::optional<double> cost = number(entry.value(QStringLiteral("cost")));
        if (!cost)
            continue;
        // Keys starting with "discount_" keep any non-zero cost, including negative ones; every
        // other key needs a positive cost. For example, a discount_volume cost of -150 stays,
        // while a print cost of 0 or -3 is dropped.
        if (key.startsWith(QLatin1String("discount_")) ? *cost == 0 : !(*cost > 0))
            continue;
        const QJsonValue labelValue = entry.value(QStringLiteral("label"));
        // A label may be a per-language object, which goes through l10n::ln, or a plain string.
        // Rows whose label ends up empty are not shown at all.
        const QString label =
            labelValue.isObject() ? l10n::ln(labelValue) : toStr(labelValue).value_or(QString());
        if (label.isEmpty())
            continue;
        rows.append({QString(), label, *cost});
    }
    return rows;
}

// Returns none when the preview has no "sheets" or "layout" object, or when the charged sheets or
// the per-sheet count is not positive.
std::optional<PaperUsage> paperUsage(const QJsonObject& preview, qint64 quantity) {
    const QJsonValue sheets = preview.value(QStringLiteral("sheets"));
    const QJsonValue layout = preview.value(QStringLiteral("layout"));
    if (!sheets.isObject() || !layout.isObject())
        return std::nullopt;
    PaperUsage u;
    u.perSheet = wholePart(layout.toObject().value(QStringLiteral("per_sheet")));
    const QJsonValue charged = preview.value(QStringLiteral("paper_sheets_charged"));
    // paper_sheets_charged takes precedence. sheets.needed is read only when that key is missing
    // or null.
    u.charged = charged.isUndefined() || charged.isNull()
                    ? wholePart(sheets.toObject().value(QStringLiteral("needed")))
                    : wholePart(charged);
    u.need = u.charged;
    // need is the sheets the quantity really takes, rounded up and capped at charged. With
    // quantity 250, 12 per sheet and 25 charged, need is ceil(250/12) = 21. Quantity 500 would
    // give 42, capped to 25. Without a usable quantity or per-sheet count, need equals charged.
    if (u.perSheet >= 1 && quantity >= 1)
        u.need =
            std::clamp<qint64>((quantity + u.perSheet - 1) / u.perSheet, 0, std::max<qint64>(0, u.charged));
    // Checked after need is computed, but it depends only on charged and perSheet.
    if (u.charged <= 0 || u.perSheet <= 0)
        return std::nullopt;
    const QJsonValue input = preview.value(QStringLiteral("input"));
    const QJsonValue div =
        input.isObject() ? input.toObject().value(QStringLiteral("divisions")) : QJsonValue();
    // divisions defaults to 1 when there is no input object or no divisions value in it.
    u.divisions = div.isUndefined() || div.isNull() ? 1 : wholePart(div);
    const QJsonValue print = preview.value(QStringLiteral("print_lists"));
    // printLists stays none unless print_lists is present and non-null, so the summary can tell
    // "not sent" apart from a value.
    if (!print.isUndefined() && !print.isNull())
        u.printLists = wholePart(print);
    return u;
}

SheetPrice sheetPrice(const QJsonObject& preview) {
    SheetPrice p;
    // The missing flag wins: a sheet price sent next to it is ignored.
    if (preview.value(QStringLiteral("material_price_missing")).toBool()) {
        p.missing = true;
        return p;
    }
    const std::optional<double> price = number(preview.value(QStringLiteral("sheet_price")));
    // A zero, negative or non-numeric sheet_price leaves price empty, so no price line is shown.
    if (price && *price > 0)
        p.price = price;
    return p;
}
