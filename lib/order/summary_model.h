#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

// What the calculation summary shows of a price preview: the cost rows, the paper price and the
// paper usage, and the profit figures.

// A percent with at most two decimals, without trailing zeros or point (12.5, 20, 8.33, 0).
QString fmtPct(double value);

// The text the profit percent input keeps after the manager typed `text`: a whole number within
// 0…100; an empty text stays empty; anything that is not a whole number becomes "0".
QString profitInputText(const QString& text);

// One cost row of the preview's breakdown.
struct CostRow {
    QString id;    // "order-fin-" + code for finishing items, else empty
    QString label; // already in the interface language
    double amount = 0;
    bool operator==(const CostRow&) const = default;
};
QList<CostRow> breakdownRows(const QJsonObject& preview);

// The paper usage of a preview for a quantity; none when the preview lacks it.
struct PaperUsage {
    qint64 charged = 0;
    qint64 need = 0;
    qint64 perSheet = 0;
    qint64 divisions = 1;
    std::optional<qint64> printLists;
    bool operator==(const PaperUsage&) const = default;
};
std::optional<PaperUsage> paperUsage(const QJsonObject& preview, qint64 quantity);

// The paper price line: missing (the warehouse has no price), a price, or nothing.
struct SheetPrice {
    bool missing = false;
    std::optional<double> price;
};
SheetPrice sheetPrice(const QJsonObject& preview);

// The totals of a preview with the profit applied.
struct PriceTotals {
    double base = 0;
    double pct = 0;
    double profit = 0;
    double total = 0;
    double perPiece = 0;
};
