// Measurement records: lenient readers, input parsers, number formatters, outlines, the plain
// sheet component, the answer's getters and the revision's derived lists.

#include "measurement/measurement_records.h"

#include "core/ordered_json.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

using namespace measurement;

// Declared so the optional types can serve as QTest data columns and be read back by QFETCH.
Q_DECLARE_METATYPE(std::optional<QString>)
Q_DECLARE_METATYPE(std::optional<qint64>)
Q_DECLARE_METATYPE(std::optional<double>)

namespace {

// QJsonDocument::fromJson only accepts an array or object at the top level, so the text is wrapped
// in brackets and element 0 taken out.
QJsonValue json(const char* text) {
    // A JSON value of any kind, scalars included.
    return QJsonDocument::fromJson(QByteArray("[") + text + "]").array().at(0);
}

// Unlike the fixture's helper, bad text here gives an empty object without failing.
QJsonObject object(const char* text) {
    return QJsonDocument::fromJson(text).object();
}

// The marker lets an empty optional compare as a string, distinct from any parsed value.
const QString none = QStringLiteral("<none>");

QString show(const std::optional<QString>& v) {
    return v.value_or(none);
}

} // namespace

// Data-driven checks of the record helpers: each _data slot feeds rows to the slot of the same
// name.
class MeasurementRecordsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void readers_data() {
        QTest::addColumn<QJsonValue>("value");
        QTest::addColumn<std::optional<qint64>>("asInt");
        QTest::addColumn<std::optional<double>>("asDouble");
        QTest::newRow("null") << json("null") << std::optional<qint64>() << std::optional<double>();
        QTest::newRow("int") << json("12") << std::optional<qint64>(12) << std::optional<double>(12);
        // asInt truncates toward zero, so -3.7 gives -3, not -4.
        QTest::newRow("negative real truncates")
            << json("-3.7") << std::optional<qint64>(-3) << std::optional<double>(-3.7);
        QTest::newRow("real text truncates")
            << json("\"12.9\"") << std::optional<qint64>(12) << std::optional<double>(12.9);
        // Text is trimmed before it is read as a number.
        QTest::newRow("int text with blanks")
            << json("\" 42 \"") << std::optional<qint64>(42) << std::optional<double>(42);
        // "NaN" text is refused by both readers rather than becoming a non-finite double.
        QTest::newRow("NaN text") << json("\"NaN\"") << std::optional<qint64>() << std::optional<double>();
        QTest::newRow("word") << json("\"abc\"") << std::optional<qint64>() << std::optional<double>();
        // Booleans are never read as 1 or 0.
        QTest::newRow("bool") << json("true") << std::optional<qint64>() << std::optional<double>();
        QTest::newRow("map") << json("{\"a\":1}") << std::optional<qint64>() << std::optional<double>();
        // 1e30 lies outside the qint64 range, so asInt refuses it while asDouble keeps it.
        QTest::newRow("beyond 64 bits")
            << json("1e30") << std::optional<qint64>() << std::optional<double>(1e30);
    }
    void readers() {
        QFETCH(QJsonValue, value);
        QFETCH(std::optional<qint64>, asInt);
        QFETCH(std::optional<double>, asDouble);
        QCOMPARE(measurement::asInt(value), asInt);
        QCOMPARE(measurement::asDouble(value), asDouble);
    }

    void listReaders() {
        // Scalars of every kind are stringified, null and true included; a non-array gives an
        // empty list.
        QCOMPARE(asStrList(json(R"(["a", 5, 2.5, null, true])")),
                 QStringList({"a", "5", "2.5", "null", "true"}));
        QCOMPARE(asStrList(json("\"a\"")), QStringList());
        // Only objects survive, so index 1 is {"b":2} and the 3 and "x" are dropped.
        const auto maps = asMapList(json(R"([{"a":1}, 3, "x", {"b":2}])"));
        QCOMPARE(maps.size(), 2);
        QCOMPARE(maps.at(1).value("b").toInt(), 2);
        QVERIFY(asMap(json("[1]")).isEmpty());
        QCOMPARE(textOr(json("5"), "d"), "5");
        QCOMPARE(textOr(json("null"), "d"), "d");
        // An undefined value falls back to the default just as null does.
        QCOMPARE(textOr(QJsonValue(QJsonValue::Undefined), "d"), "d");
    }

    void parseDecimal_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("allowZero");
        QTest::addColumn<QString>("expected");
        // Inner blanks are taken as thousands grouping and removed.
        QTest::newRow("blanks inside") << "2 500" << false << "2500";
        QTest::newRow("comma") << "12,5" << false << "12.5";
        // Rounded to three decimals: 1.23456 becomes 1.235.
        QTest::newRow("rounded to 3") << "1.23456" << false << "1.235";
        QTest::newRow("trailing zeros") << " 2.500 " << false << "2.5";
        // Zero is refused unless allowZero is set; negatives are refused either way.
        QTest::newRow("zero refused") << "0" << false << none;
        QTest::newRow("zero allowed") << "0" << true << "0";
        QTest::newRow("negative") << "-1" << false << none;
        // Exponent notation is refused even though it is a valid number.
        QTest::newRow("exponent") << "1e3" << false << none;
        QTest::newRow("two points") << "1.2.3" << false << none;
        // Blank text is refused even when zero is allowed.
        QTest::newRow("empty") << "  " << true << none;
        // Only ASCII digits count; other digit scripts are refused.
        QTest::newRow("arabic-indic digits") << "١٢" << false << none;
    }
    void parseDecimal() {
        QFETCH(QString, text);
        QFETCH(bool, allowZero);
        QFETCH(QString, expected);
        QCOMPARE(show(measurement::parseDecimal(text, allowZero)), expected);
    }

    void parseLengthMm_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("unit");
        QTest::addColumn<QString>("expected");
        // A typed suffix overrides the unit argument: "29,7 cm" is 29.7 × 10 = 297 mm.
        QTest::newRow("cm suffix wins") << "29,7 cm"
                                        << "mm"
                                        << "297";
        // Suffixes match regardless of case.
        QTest::newRow("mm suffix wins") << "50 MM"
                                        << "cm"
                                        << "50";
        QTest::newRow("typed cm while mm") << "30 cm"
                                           << "mm"
                                           << "300";
        QTest::newRow("three decimals") << "12.3456"
                                        << "mm"
                                        << "12.346";
        // Without a suffix the unit argument applies: 12.35 cm × 10 = 123.5 mm.
        QTest::newRow("unit cm") << "12.35"
                                 << "cm"
                                 << "123.5";
        QTest::newRow("grouped") << "1 200"
                                 << "mm"
                                 << "1200";
        QTest::newRow("zero") << "0"
                              << "mm" << none;
        QTest::newRow("negative") << "-5"
                                  << "mm" << none;
        QTest::newRow("exponent") << "1e3"
                                  << "mm" << none;
        QTest::newRow("empty") << ""
                               << "mm" << none;
        // A suffix with no number in front is refused.
        QTest::newRow("suffix only") << "cm"
                                     << "mm" << none;
        QTest::newRow("letters") << "abc"
                                 << "mm" << none;
    }
    void parseLengthMm() {
        QFETCH(QString, text);
        QFETCH(QString, unit);
        QFETCH(QString, expected);
        QCOMPARE(show(measurement::parseLengthMm(text, unit)), expected);
    }

    void parseCount_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<std::optional<qint64>>("expected");
        // Leading zeros are accepted; only whole positive numbers pass.
        QTest::newRow("leading zeros") << "007" << std::optional<qint64>(7);
        QTest::newRow("blanks around") << " 12 " << std::optional<qint64>(12);
        QTest::newRow("real") << "1.0" << std::optional<qint64>();
        QTest::newRow("zero") << "0" << std::optional<qint64>();
        // An explicit plus sign is refused.
        QTest::newRow("plus sign") << "+3" << std::optional<qint64>();
        // A value past the qint64 range is refused rather than wrapped.
        QTest::newRow("overflow") << "99999999999999999999" << std::optional<qint64>();
        QTest::newRow("empty") << "" << std::optional<qint64>();
    }
    void parseCount() {
        QFETCH(QString, text);
        QFETCH(std::optional<qint64>, expected);
        QCOMPARE(measurement::parseCount(text), expected);
    }

    void mmInUnit_data() {
        QTest::addColumn<std::optional<QString>>("mm");
        QTest::addColumn<QString>("unit");
        QTest::addColumn<QString>("expected");
        // Centimetres show at most two decimals: 123.456 mm is 12.3456 cm, shown as 12.35;
        // millimetres keep three.
        QTest::newRow("cm one decimal") << std::optional<QString>("297") << "cm"
                                        << "29.7";
        QTest::newRow("cm two decimals") << std::optional<QString>("123.456") << "cm"
                                         << "12.35";
        QTest::newRow("mm three decimals") << std::optional<QString>("123.4567") << "mm"
                                           << "123.457";
        // Trailing zeros and a bare point are dropped.
        QTest::newRow("mm whole") << std::optional<QString>("297.000") << "mm"
                                  << "297";
        // Unreadable or missing input gives an empty string, not a dash.
        QTest::newRow("not a number") << std::optional<QString>("x") << "mm"
                                      << "";
        QTest::newRow("none") << std::optional<QString>() << "cm"
                              << "";
    }
    void mmInUnit() {
        QFETCH(std::optional<QString>, mm);
        QFETCH(QString, unit);
        QFETCH(QString, expected);
        QCOMPARE(measurement::mmInUnit(mm, unit), expected);
    }

    void fmtDec_data() {
        QTest::addColumn<QJsonValue>("value");
        QTest::addColumn<int>("digits");
        QTest::addColumn<QString>("expected");
        // Null and blank text both show as an em dash.
        QTest::newRow("none") << json("null") << 3 << "—";
        QTest::newRow("blank text") << json("\"  \"") << 3 << "—";
        // Non-numeric text is trimmed and shown as it stands.
        QTest::newRow("word") << json("\" abc \"") << 3 << "abc";
        // Thousands are grouped with spaces.
        QTest::newRow("million") << json("1000000") << 3 << "1 000 000";
        QTest::newRow("rounded") << json("12.345678") << 3 << "12.346";
        QTest::newRow("text trailing zero") << json("\"12.50\"") << 3 << "12.5";
        QTest::newRow("thousand") << json("1000") << 3 << "1 000";
        // -0.0001 rounds to zero at three digits but keeps its sign, giving "-0".
        QTest::newRow("tiny negative") << json("-0.0001") << 3 << "-0";
        QTest::newRow("negative grouped") << json("-1234567.5") << 1 << "-1 234 567.5";
        // With zero digits 2.6 rounds to 3, with no decimal point.
        QTest::newRow("no decimals") << json("2.6") << 0 << "3";
        // Three-digit numbers get no separator.
        QTest::newRow("three digits") << json("999") << 3 << "999";
    }
    void fmtDec() {
        QFETCH(QJsonValue, value);
        QFETCH(int, digits);
        QFETCH(QString, expected);
        QCOMPARE(measurement::fmtDec(value, digits), expected);
    }

    void fmtMass_data() {
        QTest::addColumn<QJsonValue>("value");
        QTest::addColumn<QString>("expected");
        QTest::newRow("none") << json("null") << "—";
        // Below 1000 g only grams are shown.
        QTest::newRow("below a kilo") << json("999.9") << "999.9 g";
        // From 1000 g the kilos follow in parentheses: 1500 g is 1.5 kg.
        QTest::newRow("kilos") << json("1500") << "1 500 g (1.5 kg)";
        // The kilo part is shortened: 2500.25 g is 2.50025 kg, shown as 2.5 kg.
        QTest::newRow("text kilos") << json("\"2500.25\"") << "2 500.25 g (2.5 kg)";
        // Negative masses also get the kilo part, -2000 g showing as -2 kg.
        QTest::newRow("negative") << json("-2000") << "-2 000 g (-2 kg)";
        // Non-numeric text passes through unchanged.
        QTest::newRow("word") << json("\"n/a\"") << "n/a";
    }
    void fmtMass() {
        QFETCH(QJsonValue, value);
        QFETCH(QString, expected);
        QCOMPARE(measurement::fmtMass(value), expected);
    }

    void outlines() {
        // "rings" empty: the single "outer" ring is used; a two-point ring is dropped; points mix forms.
        const auto rings =
            outlinePoints(object(R"({"rings": [], "outer": [[0,0], {"x": "10", "y": 0}, [10, "5.5"]],
            "holes": [[[1,1],[2,2]], [[1,1],[2,1],{"x":2,"y":"z"}, 7]]})"));
        QCOMPARE(rings.outer.size(), 1);
        QCOMPARE(rings.outer.first(), Ring({{0, 0}, {10, 0}, {10, 5.5}}));
        QCOMPARE(rings.holes.size(), 1);
        // In the second hole {"x":2,"y":"z"} becomes (2, 0) and the bare 7 is skipped, leaving the
        // three points (1,1), (2,1), (2,0).
        QCOMPARE(rings.holes.first(), Ring({{1, 1}, {2, 1}, {2, 0}}));

        // "rings" wins over "outer" when it holds rings; items that are no lists are skipped.
        const auto many =
            outlinePoints(object(R"({"rings": [[[0,0],[1,0],[1,1]], 5, [[0,0],[2,0],[2,2],[0,2]]],
            "outer": [[9,9],[9,8],[8,8]]})"));
        // The 5 inside "rings" is skipped, leaving two rings; "outer" is ignored.
        QCOMPARE(many.outer.size(), 2);
        QCOMPARE(many.outer.at(1).size(), 4);
        QVERIFY(many.holes.isEmpty());

        // No outline at all gives empty outer and hole lists.
        const auto empty = outlinePoints(std::nullopt);
        QVERIFY(empty.outer.isEmpty() && empty.holes.isEmpty());
    }

    void simpleSheet() {
        // Serialised in a fixed key order, the corner coordinates stay the text passed in and
        // "holes" is an empty array.
        QCOMPARE(
            simpleSheetComponent("700", "1000.5").toJsonText(),
            QStringLiteral(
                R"({"id":"sheet","name":"Varaq","quantity_per_product":1,"material_role":"board",)"
                R"("grain":"any","outline":{"outer":[["0","0"],["700","0"],["700","1000.5"],["0","1000.5"]],)"
                R"("holes":[]}})"));
        // The plain sheet reads back through the outline reader.
        const QJsonObject outline =
            simpleSheetComponent("700", "1000").toJsonValue().toObject().value("outline").toObject();
        // The text coordinates read back as numbers through the lenient point reader.
        QCOMPARE(outlinePoints(outline).outer.first(), Ring({{0, 0}, {700, 0}, {700, 1000}, {0, 1000}}));
    }

    void resultGetters() {
        const MeasurementResult r(object(R"({
            "input_hash": "ih1", "measurement_snapshot_id": "77", "quantity": 1000.0, "validity": "valid",
            "production_ready": "true", "resized": true, "warnings": ["W1", 2], "calculated_at": 5,
            "components": [{"id": "c1", "outline": {"outer": []}}, {"id": 7, "name": "Lid"}, "skip"],
            "mass_balance": {"totals": {"good_product_substrate_g": 1500, "planned_input_g": "2000.5",
                                        "plan_residual_percent": null}},
            "layout_groups": [
                {"component_id": "c1", "fits": true, "total_sheets": 12, "layout": {"sheet_mm": {"w": 700, "h": "1000"}}},
                {"component_id": 7, "fits": true, "total_sheets": "3.9", "layout": "none"},
                {"fits": true}
            ]})"));
        QCOMPARE(r.inputHash(), "ih1");
        // Text "77" reads as 77; the real 1000.0 also reads as a whole 1000.
        QCOMPARE(r.snapshotId(), std::optional<qint64>(77));
        QCOMPARE(r.quantity(), std::optional<qint64>(1000));
        // A missing geometry hash reads as an empty string.
        QCOMPARE(r.geometryHash(), "");
        QVERIFY(!r.productionReady()); // only the JSON true counts
        QVERIFY(r.resized());
        // Non-text warnings are stringified, so 2 becomes "2".
        QCOMPARE(r.warnings(), QStringList({"W1", "2"}));
        QCOMPARE(r.calculatedAt(), std::optional<QString>("5"));
        // The string "skip" is not a component, leaving two.
        QCOMPARE(r.components().size(), 2);
        QVERIFY(r.components().at(0).outline().has_value());
        // A component without a name falls back to its id.
        QCOMPARE(r.components().at(0).name(), "c1");
        QCOMPARE(r.components().at(1).id(), "7");
        QCOMPARE(r.components().at(1).name(), "Lid");
        QCOMPARE(r.goodMassG(), std::optional<QString>("1500"));
        QCOMPARE(r.inputMassG(), std::optional<QString>("2000.5"));
        // A null total reads as an empty optional.
        QCOMPARE(r.planResidualPercent(), std::optional<QString>());
        // All three groups are kept, even the one with no component_id.
        QCOMPARE(r.layouts().size(), 3);
        QCOMPARE(r.layouts().at(0).layout()->sheetH, 1000.0);
        QVERIFY(!r.layouts().at(1).layout().has_value()); // "layout" is no map
        QVERIFY(r.layouts().at(1).fits());                // the group's own "fits"
        QCOMPARE(r.layouts().at(1).componentId(), "7");
        // Sheets are summed across groups: 12 + 3 ("3.9" truncated) + nothing from the group
        // without a count gives 15.
        QCOMPARE(r.totalSheets(), std::optional<qint64>(15));
        QVERIFY(!r.anyDoesNotFit());
    }

    void fitFlags() {
        // An empty errors list with no groups does not count as a misfit.
        QVERIFY(!MeasurementResult(object(R"({"errors": []})")).anyDoesNotFit());
        // With no layout groups the total is empty rather than 0.
        QCOMPARE(MeasurementResult(object("{}")).totalSheets(), std::optional<qint64>());
        // The DOES_NOT_FIT error code alone marks a misfit.
        QVERIFY(MeasurementResult(object(R"({"errors": ["DOES_NOT_FIT"]})")).anyDoesNotFit());
        // Only the JSON true counts as fitting, so a "true" string marks a misfit.
        QVERIFY(MeasurementResult(object(R"({"layout_groups": [{"fits": true}, {"fits": "true"}]})"))
                    .anyDoesNotFit());
    }

    void sheetLayout() {
        const auto layout = MeasuredSheetLayout::fromJson(json(R"({
            "sheet_mm": {"w": "700.5"}, "usable_mm": {"x": 10, "y": "x", "w": 680},
            "placements": [{"x": 1, "y": "2", "w": 3, "h": 4, "rotation_deg": 90, "cut": {"x": 1.5, "w": 2}},
                           {"x": 5, "cut": {}}, 7],
            "fits": true, "layout_method": "grid", "nx": "4", "rotation_deg": null})"));
        QVERIFY(layout.has_value());
        QCOMPARE(layout->sheetW, 700.5);
        // Missing or unreadable sizes read as 0.
        QCOMPARE(layout->sheetH, 0.0);
        QCOMPARE(layout->usable.value("y"), 0.0);
        QCOMPARE(layout->usable.value("w"), 680.0);
        // The non-object 7 is dropped from the placements.
        QCOMPARE(layout->placements.size(), 2);
        QCOMPARE(layout->placements.at(0).rotationDeg, 90);
        // A partial cut fills missing fields with 0: x 1.5 and w 2 give QRectF(1.5, 0, 2, 0).
        QCOMPARE(*layout->placements.at(0).cut, QRectF(1.5, 0, 2, 0));
        // An empty cut object yields no cut.
        QVERIFY(!layout->placements.at(1).cut.has_value());
        QVERIFY(layout->fits);
        QCOMPARE(layout->layoutMethod, std::optional<QString>("grid"));
        QCOMPARE(layout->nx, std::optional<qint64>(4));
        QCOMPARE(layout->ny, std::optional<qint64>());
        // A null rotation reads as 0.
        QCOMPARE(layout->rotationDeg, 0);
        // A value that is not an object gives no layout.
        QVERIFY(!MeasuredSheetLayout::fromJson(json("[1]")).has_value());
    }

    void revision() {
        const ModuleRevision r = ModuleRevision::fromJson(object(R"({
            "id": "31", "revision_no": 4, "parameter_schema": {"basis": "inside",
                "fields": [{"name": "width", "min": 50, "max": "400"}, {"name": "length", "unit": "cm", "maps_to": "depth"}]},
            "nominal_mm": {"width": 120, "depth": null, "height": "80.5"},
            "components": [{"id": "body", "material_role": "board"}, {"id": "lid", "name": "Lid", "material_role": "wrap",
                            "quantity_per_product": 2, "outline": {"outer": [[0,0],[1,0],[1,1]]}, "bbox_mm": {"w": 1}},
                           {"id": "x", "grain": "long"}],
            "applicable_materials": [{"role": "board", "thickness_mm": {"nominal": 0.45}}]})"));
        // The id arrives as text "31" and reads as 31.
        QCOMPARE(r.id, qint64(31));
        // With no dimension mode given the revision counts as fixed.
        QCOMPARE(r.dimensionMode, "fixed");
        QVERIFY(r.isFixed());
        QCOMPARE(r.dimensionsBasis, "inside"); // from the schema when the revision names none
        // With basis "inside" both choices are offered; the parametric revision naming "neutral"
        // below offers only that one.
        QCOMPARE(r.basisChoices(), QStringList({"inside", "outside"}));
        // The null depth is dropped, and the keys come back sorted.
        QCOMPARE(r.nominalMm.keys(), QStringList({"height", "width"}));
        QCOMPARE(r.nominalMm.value("width"), "120");
        QCOMPARE(r.parameterFields.size(), 2);
        // Numeric bounds are kept as text.
        QCOMPARE(r.parameterFields.at(0).min, std::optional<QString>("50"));
        QCOMPARE(r.parameterFields.at(1).unit, "cm");
        QCOMPARE(r.parameterFields.at(1).mapsTo, std::optional<QString>("depth"));
        // Roles appear once each in the order first met; component x has no role and defaults to
        // board, which is already listed.
        QCOMPARE(r.materialRoles(), QStringList({"board", "wrap"}));
        QCOMPARE(r.components.at(1).quantityPerProduct, qint64(2));
        QCOMPARE(r.components.at(0).name, "body");
        QCOMPARE(r.applicableMaterials.size(), 1);
        // Output keeps a fixed key order, includes the outline and leaves out bbox_mm.
        QCOMPARE(
            r.components.at(1).toJson().toJsonText(),
            QStringLiteral(
                R"({"id":"lid","name":"Lid","quantity_per_product":2,"material_role":"wrap","grain":"any",)"
                R"("outline":{"outer":[[0,0],[1,0],[1,1]]}})"));
        // Missing fields are filled with defaults (name from the id, quantity 1, role board); no
        // outline key is written when none was given.
        QCOMPARE(
            r.components.at(2).toJson().toJsonText(),
            QStringLiteral(
                R"({"id":"x","name":"x","quantity_per_product":1,"material_role":"board","grain":"long"})"));

        const ModuleRevision bare = ModuleRevision::fromJson(object(R"({"dimension_mode": "parametric",
            "dimensions_basis": "neutral", "parameter_schema": {"basis": "outside"}})"));
        // A revision without an id reads as 0.
        QCOMPARE(bare.id, qint64(0));
        QVERIFY(!bare.isFixed());
        QCOMPARE(bare.basisChoices(), QStringList({"neutral"}));
        // Even without components the role list holds board.
        QCOMPARE(bare.materialRoles(), QStringList({"board"}));
    }
};

// No application object is created, since none of these checks use an event loop.
QTEST_APPLESS_MAIN(MeasurementRecordsTest)
#include "measurement_records_test.moc"
