// The calculation summary's figures: cost rows, paper price and usage, percent texts.

#include "order/summary_model.h"

#include "l10n/l10n.h"
#include "support/test_env.h"

#include <QJsonDocument>
#include <QTest>

namespace {

// Turns a JSON literal into the object under test. A literal that fails to parse, or has no object
// at the top, yields an empty object, so a broken fixture shows up as a failed comparison.
QJsonObject parse(const char* text) {
    return QJsonDocument::fromJson(text).object();
}

} // namespace

class SummaryModelTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Runs before every test function. Labels picked from language maps, such as the "en" entries
    // below, and the joined row texts then come out in English.
    void init() {
        resetTestEnvironment();
        L10n::setLang(AppLang::en);
    }
    void percentTexts();
    void profitInput_data();
    void profitInput();
    void costRows();
    void paperUsageLines();
    void paperPrice();
};

void SummaryModelTest::percentTexts() {
    // The expectations show the format: at most two decimals, rounded (166.6667 gives 166.67),
    // with trailing zeros and a bare point dropped (20 gives 20).
    QCOMPARE(fmtPct(12.5), "12.5");
    QCOMPARE(fmtPct(20), "20");
    QCOMPARE(fmtPct(8.333), "8.33");
    QCOMPARE(fmtPct(0), "0");
    QCOMPARE(fmtPct(166.6667), "166.67");
}

// Pairs what is typed into the profit field with what profitInputText keeps. Values over 100 are
// held at 100, a leading zero goes, any non-digit turns the entry into 0, and empty input stays
// empty.
void SummaryModelTest::profitInput_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("kept");
    QTest::newRow("over 100") << "150"
                              << "100";
    QTest::newRow("leading zero") << "07"
                                  << "7";
    QTest::newRow("letters") << "abc"
                             << "0";
    QTest::newRow("comma") << "12,"
                           << "0";
    QTest::newRow("then a digit") << "05"
                                  << "5";
    QTest::newRow("empty") << ""
                           << "";
    QTest::newRow("plain") << "37"
                           << "37";
}

void SummaryModelTest::profitInput() {
    QFETCH(QString, typed);
    QFETCH(QString, kept);
    QCOMPARE(profitInputText(typed), kept);
}

// Only four of the eight entries are expected back. Extras, zero-cost, empty-label and text-cost
// entries are absent. A finishing entry with items gives way to its non-zero items, and the
// non-object item 5 is skipped.
void SummaryModelTest::costRows() {
    const QList<CostRow> rows = breakdownRows(parse(R"({"breakdown": [
        {"key": "paper", "label": {"en": "Paper", "uz": "Qogoz"}, "cost": 100000},
        {"key": "extras", "label": "Extras", "cost": 50000},
        {"key": "finishing", "label": "Finishing", "cost": 30000,
         "items": [{"code": "uv", "name": "UV", "cost": 0}, {"code": "lam", "name": {"en": "Lamination"}, "cost": 30000, "agreed": true}, 5]},
        {"key": "discount_loyal", "label": "Discount", "cost": -50000},
        {"key": "discount_zero", "label": "Nothing", "cost": 0},
        {"key": "print", "label": "", "cost": 10},
        {"key": "plates", "label": "Plates", "cost": "12"},
        {"key": "finishing", "label": "Cutting", "cost": 2000}
    ]})"));
    // An item row's id joins its code to a prefix ("lam" gives order-fin-lam), and its label gains
    // the agreed mark. A finishing entry without items, such as Cutting, stays one plain row.
    const QList<CostRow> expected{{QString(), "Paper", 100000},
                                  {"order-fin-lam", "Lamination · agreed", 30000},
                                  {QString(), "Discount", -50000},
                                  {QString(), "Cutting", 2000}};
    QCOMPARE(rows, expected);
    QVERIFY(breakdownRows(QJsonObject{}).isEmpty());
}

void SummaryModelTest::paperUsageLines() {
    const QJsonObject p =
        parse(R"({"sheets": {"needed": 130}, "layout": {"per_sheet": 8}, "paper_sheets_charged": 135,
                                    "input": {"divisions": 4}, "print_lists": 270})");
    // 1000 copies at 8 per sheet give a need of 125 sheets. The charge comes from
    // paper_sheets_charged, not from the 130 needed.
    const std::optional<PaperUsage> u = paperUsage(p, 1000);
    QVERIFY(u);
    QCOMPARE(u->charged, 135);
    QCOMPARE(u->need, 125);
    QCOMPARE(u->divisions, 4);
    QCOMPARE(u->printLists, std::optional<qint64>(270));
    // Fewer sheets charged than needed: the need is held at the charge.
    QJsonObject fewer = p;
    fewer["paper_sheets_charged"] = 100;
    QCOMPARE(paperUsage(fewer, 1000)->need, 100);
    // Without a charged count the needed sheets stand in.
    QJsonObject needed = p;
    needed.remove("paper_sheets_charged");
    QCOMPARE(paperUsage(needed, 1000)->charged, 130);
    // No usage is reported when both the needed count and the charge are absent, when there is no
    // sheets object at all, or when the layout has no per_sheet.
    QCOMPARE(paperUsage(parse(R"({"sheets": {}, "layout": {"per_sheet": 8}})"), 10), std::nullopt);
    QCOMPARE(paperUsage(parse(R"({"layout": {"per_sheet": 8}, "paper_sheets_charged": 5})"), 10),
             std::nullopt);
    QCOMPARE(paperUsage(parse(R"({"sheets": {}, "layout": {}, "paper_sheets_charged": 5})"), 10),
             std::nullopt);
}

// The missing flag wins over a stated price, and a price of 0 counts as no price.
void SummaryModelTest::paperPrice() {
    const SheetPrice missing = sheetPrice(parse(R"({"material_price_missing": true, "sheet_price": 900})"));
    QVERIFY(missing.missing);
    QCOMPARE(missing.price, std::nullopt);
    QCOMPARE(sheetPrice(parse(R"({"sheet_price": 900})")).price, std::optional<double>(900));
    QCOMPARE(sheetPrice(parse(R"({"sheet_price": 0})")).price, std::nullopt);
}

QTEST_GUILESS_MAIN(SummaryModelTest)
#include "summary_model_test.moc"
