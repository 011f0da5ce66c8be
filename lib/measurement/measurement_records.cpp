/*
 * Turns the loosely typed JSON of measurement answers and module revisions into typed records, and
 * turns typed input and numbers into display texts. The readers (asInt, asDouble, textOr and the
 * rest) treat a missing key and a JSON null alike, and fall back to reading a value's text form
 * through textForm and parseReal. Because of this, the builders (the fromJson functions and the
 * MeasurementResult constructor) fill in defaults instead of failing. The parsers turn what a user
 * types into normal-form millimetre texts, and the formatters turn numbers back into grouped
 * display texts. MeasurementResult wraps its components and layout groups once, when it is
 * constructed, while its scalar getters read the stored map again on each call.
 */
#include "measurement/measurement_records.h"

#include "core/ordered_json.h"

#include <QJsonArray>
#include <QRegularExpression>

#include <cmath>

namespace measurement {

namespace {

// The placeholder that fmtDec and fmtMass return for a null value, a missing key or a blank text.
const QString kDash = QStringLiteral("—");

// Fixed notation with `decimals` decimals, then trailing zeros and a trailing point dropped.
QString normalForm(int decimals, double value) {
    // Example: normalForm(3, 12.5) first gives "12.500" and ends as "12.5", while normalForm(3,
    // 2.0) gives "2.000" and ends as "2". Zeros are chopped only when a point is present, so with
    // 0 decimals "100" keeps its zeros.
    QString text = QString::number(value, 'f', decimals);
    if (text.contains(QLatin1Char('.'))) {
        while (text.endsWith(QLatin1Char('0')))
            text.chop(1);
        if (text.endsWith(QLatin1Char('.')))
            text.chop(1);
    }
    return text;
}

bool isPlainDecimal(const QString& text) {
    // The pattern is anchored at both ends: one or more digits, then optionally a point followed
    // by at least one digit. A sign, an exponent, a blank or a comma fails it, and so do "5." and
    // ".5". The pattern is static, so it is compiled only once.
    static const QRegularExpression re(QStringLiteral("^[0-9]+(\\.[0-9]+)?$"));
    return re.match(text).hasMatch();
}

// A real within the 64-bit integer range, truncated toward zero.
std::optional<qint64> truncated(double d) {
    // NaN and the infinities have no integer value, so they read as none instead of reaching the
    // cast.
    if (!std::isfinite(d))
        return std::nullopt;
    const double t = std::trunc(d);
    // 2^63 is exactly representable as a double, while the largest qint64 is not. Refusing t >=
    // 2^63 therefore catches every value whose cast would overflow, and -2^63 itself passes
    // because it is the smallest qint64.
    constexpr double limit = 9223372036854775808.0; // 2^63
    if (t >= limit || t < -limit)
        return std::nullopt;
    return static_cast<qint64>(t);
}

// The digits before the point grouped by three with blanks.
QString groupThousands(const QString& digits) {
    QString out;
    const qsizetype n = digits.size();
    for (qsizetype i = 0; i < n; ++i) {
        // A blank goes before each digit whose count of remaining digits is a multiple of three.
        // Example: "1234567" has n = 7, so blanks go before i = 1 (6 left) and i = 4 (3 left),
        // giving "1 234 567".
        if (i > 0 && (n - i) % 3 == 0)
            out.append(QLatin1Char(' '));
        out.append(digits.at(i));
    }
    return out;
}

QString fmtNumber(double value, int maxDigits) {
    // A negative maxDigits is clamped to 0. Rounding happens in normalForm, before grouping, so
    // only the digits that survive rounding get grouped.
    QString text = normalForm(std::max(0, maxDigits), value);
    // The sign is taken off before grouping so that it is not counted as a digit. Example:
    // "-1234.5" becomes "1234.5", the integer part groups to "1 234", ".5" is appended, and the
    // sign is put back to give "-1 234.5".
    const bool negative = text.startsWith(QLatin1Char('-'));
    if (negative)
        text.remove(0, 1);
    const qsizetype point = text.indexOf(QLatin1Char('.'));
    QString out = groupThousands(point < 0 ? text : text.left(point));
    if (point >= 0)
        out += text.mid(point);
    return negative ? QLatin1Char('-') + out : out;
}

// A null or missing coordinate becomes 0 instead of dropping the point. A text is parsed, and a
// text that does not read as a number also becomes 0.
double coordinate(const QJsonValue& value) {
    if (value.isNull() || value.isUndefined())
        return 0;
    if (value.isDouble())
        return value.toDouble();
    return parseReal(textForm(value)).value_or(0.0);
}

// Each point may be an [x, y] array, where extra items are ignored and shorter arrays are skipped,
// or an {x, y} object, where missing keys read as 0. Items that are not arrays are not rings and
// are skipped. A ring that is an array is appended even when it ends up with no points; dropping
// short rings is left to keepRings.
QList<Ring> readRings(const QJsonValue& value) {
    QList<Ring> rings;
    if (!value.isArray())
        return rings;
    for (const QJsonValue& ringValue : value.toArray()) {
        if (!ringValue.isArray())
            continue;
        Ring ring;
        for (const QJsonValue& point : ringValue.toArray()) {
            if (point.isArray()) {
                const QJsonArray xy = point.toArray();
                if (xy.size() >= 2)
                    ring.append(QPointF(coordinate(xy.at(0)), coordinate(xy.at(1))));
            } else if (point.isObject()) {
                const QJsonObject xy = point.toObject();
                ring.append(QPointF(coordinate(xy.value(QLatin1String("x"))),
                                    coordinate(xy.value(QLatin1String("y")))));
            }
        }
        rings.append(ring);
    }
    return rings;
}

QList<Ring> keepRings(const QList<Ring>& rings) {
    QList<Ring> kept;
    for (const Ring& ring : rings) {
        // Fewer than three points cannot enclose an area, so such rings are dropped.
        if (ring.size() >= 3)
            kept.append(ring);
    }
    return kept;
}

std::optional<QJsonObject> mapOrNone(const QJsonValue& value) {
    if (value.isObject())
        return value.toObject();
    return std::nullopt;
}

double doubleOr0(const QJsonValue& value) {
    return asDouble(value).value_or(0.0);
}

} // namespace

// ---- Readers ----

std::optional<qint64> asInt(const QJsonValue& value) {
    // A null or missing value gives none rather than 0; callers that want a default apply value_or
    // themselves.
    if (value.isNull() || value.isUndefined())
        return std::nullopt;
    if (value.isDouble())
        return truncated(value.toDouble());
    const QString text = textForm(value).trimmed();
    // The text is first tried as a whole integer, so large integers keep every digit instead of
    // passing through a double. Only when that fails is the text read as a real and truncated:
    // "12.9" gives 12 and "-3.7" gives -3.
    bool ok = false;
    const qint64 whole = text.toLongLong(&ok);
    if (ok)
        return whole;
    if (const auto real = parseReal(text))
        return truncated(*real);
    return std::nullopt;
}

std::optional<double> asDouble(const QJsonValue& value) {
    if (value.isNull() || value.isUndefined())
        return std::nullopt;
    if (value.isDouble())
        return value.toDouble();
    return parseReal(textForm(value));
}

QStringList asStrList(const QJsonValue& value) {
    QStringList list;
    if (!value.isArray())
        return list;
    for (const QJsonValue& item : value.toArray())
        list.append(item.isNull() ? QStringLiteral("null") : textForm(item));
    return list;
}

std::optional<QString> textOrNone(const QJsonValue& value) {
    if (value.isNull() || value.isUndefined())
        return std::nullopt;
    return textForm(value);
}

QString textOr(const QJsonValue& value, const QString& fallback) {
    return textOrNone(value).value_or(fallback);
}

// ---- Parsers ----

std::optional<QString> parseDecimal(const QString& text, bool allowZero) {
    // Blanks anywhere are removed and a comma becomes the point. Example: " 2 500,75 " becomes
    // "2500.75", which passes the pattern and comes back as "2500.75". A sign or a second point is
    // refused by the pattern.
    QString t = text.trimmed();
    t.remove(QLatin1Char(' '));
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    if (t.isEmpty() || !isPlainDecimal(t))
        return std::nullopt;
    const auto value = parseReal(t);
    // Zero is checked after parsing, so "0", "0.0" and "000" are all refused unless allowZero is
    // set.
    if (!value || (*value == 0 && !allowZero))
        return std::nullopt;
    // Rounds to at most 3 decimals, so "1.23456" comes back as "1.235".
    return normalForm(3, *value);
}

std::optional<QString> parseLengthMm(const QString& text, const QString& unit) {
    // The text is lowercased first, so "MM" and "Cm" suffixes match too.
    QString t = text.toLower().trimmed();
    if (t.isEmpty())
        return std::nullopt;
    QString u = unit;
    // The suffix is cut before blanks are removed, so "12 cm" leaves "12". Example: "1,5 cm" with
    // unit "mm" gives the text "1,5" and unit "cm", then "1.5", then 15 millimetres, returned as
    // "15".
    if (t.endsWith(QLatin1String("mm"))) {
        t = t.chopped(2).trimmed();
        u = QStringLiteral("mm");
    } else if (t.endsWith(QLatin1String("cm"))) {
        t = t.chopped(2).trimmed();
        u = QStringLiteral("cm");
    }
    t.remove(QLatin1Char(' '));
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    if (t.isEmpty() || !isPlainDecimal(t))
        return std::nullopt;
    auto value = parseReal(t);
    // Zero is refused here as well, and so is anything else that is not above 0.
    if (!value || *value <= 0)
        return std::nullopt;
    if (u == QLatin1String("cm"))
        *value *= 10;
    return normalForm(3, *value);
}

std::optional<qint64> parseCount(const QString& text) {
    // Digits only, so a sign, a point or an inner blank is refused before the conversion is tried.
    static const QRegularExpression digits(QStringLiteral("^[0-9]+$"));
    const QString t = text.trimmed();
    if (t.isEmpty() || !digits.match(t).hasMatch())
        return std::nullopt;
    bool ok = false;
    const qint64 n = t.toLongLong(&ok);
    // toLongLong still fails on a digit string beyond the qint64 range, and that case reads as
    // none, as does zero.
    if (!ok || n <= 0)
        return std::nullopt;
    return n;
}

QString mmInUnit(const std::optional<QString>& mm, const QString& unit) {
    // A text that parseReal cannot read gives the empty text.
    const auto value = parseReal(mm.value_or(QString()));
    if (!value)
        return {};
    // Example: "125" millimetres shown in "cm" is normalForm(2, 12.5), which gives "12.5".
    if (unit == QLatin1String("cm"))
        return normalForm(2, *value / 10);
    return normalForm(3, *value);
}

// ---- Formatters ----

QString fmtDec(const QJsonValue& value, int maxDigits) {
    // A null or missing value gives the dash. A number goes straight to fmtNumber.
    if (value.isNull() || value.isUndefined())
        return kDash;
    if (value.isDouble())
        return fmtNumber(value.toDouble(), maxDigits);
    const QString text = textForm(value).trimmed();
    if (text.isEmpty())
        return kDash;
    const auto number = parseReal(text);
    // A text that is not a number is returned trimmed, as it is, rather than replaced by the dash.
    if (!number)
        return text;
    return fmtNumber(*number, maxDigits);
}

QString fmtMass(const QJsonValue& value) {
    if (value.isNull() || value.isUndefined())
        return kDash;
    // The grams are read the same way as in fmtDec. When they do not read as a number, the raw
    // text form is returned untrimmed and without a unit.
    const auto grams =
        value.isDouble() ? std::optional<double>(value.toDouble()) : parseReal(textForm(value));
    if (!grams)
        return textForm(value);
    // The threshold is on the absolute value, so -1500 also gets a kilogram part. Examples: 999.9
    // gives "999.9 g", and 1500 gives "1 500 g (1.5 kg)".
    if (std::abs(*grams) < 1000)
        return fmtDec(*grams) + QStringLiteral(" g");
    return fmtDec(*grams) + QStringLiteral(" g (") + fmtDec(*grams / 1000, 3) + QStringLiteral(" kg)");
}

// ---- Outlines ----

OutlineRings outlinePoints(const std::optional<QJsonObject>& outline) {
    OutlineRings result;
    if (!outline)
        return result;
    // "rings" takes priority. A single "outer" ring is used only when readRings finds no array
    // items in "rings". The ring is then wrapped in a one-item array so that readRings sees the
    // same nesting as for "rings".
    QList<Ring> outer = readRings(outline->value(QLatin1String("rings")));
    const QJsonValue single = outline->value(QLatin1String("outer"));
    if (outer.isEmpty() && single.isArray())
        outer = readRings(QJsonArray{single});
    // Short rings are dropped only after the fallback choice is made. A "rings" list that holds
    // only rings of fewer than three points therefore does not fall back to "outer"; it leaves no
    // outer rings at all.
    result.outer = keepRings(outer);
    result.holes = keepRings(readRings(outline->value(QLatin1String("holes"))));
    return result;
}

OrderedJson simpleSheetComponent(const QString& widthMm, const QString& heightMm) {
    // Each corner is an array of the two millimetre texts, kept as texts and not turned into
    // numbers.
    auto point = [](const QString& x, const QString& y) { return OrderedJson::array().append(x).append(y); };
    const QString zero = QStringLiteral("0");
    OrderedJson outer = OrderedJson::array();
    // The corners go from the origin along the width, then across the height and back; the first
    // point is not repeated at the end.
    outer.append(point(zero, zero))
        .append(point(widthMm, zero))
        .append(point(widthMm, heightMm))
        .append(point(zero, heightMm));
    OrderedJson outline = OrderedJson::object();
    outline.insert(QStringLiteral("outer"), outer).insert(QStringLiteral("holes"), OrderedJson::array());
    OrderedJson component = OrderedJson::object();
    // The fixed quantity 1, role "board" and grain "any" are the same defaults that
    // RevisionComponent::fromJson applies when these keys are missing.
    component.insert(QStringLiteral("id"), QStringLiteral("sheet"))
        .insert(QStringLiteral("name"), QStringLiteral("Varaq"))
        .insert(QStringLiteral("quantity_per_product"), 1)
        .insert(QStringLiteral("material_role"), QStringLiteral("board"))
        .insert(QStringLiteral("grain"), QStringLiteral("any"))
        .insert(QStringLiteral("outline"), outline);
    return component;
}

// ---- Measurement answer ----

std::optional<QJsonObject> ComponentResult::outline() const {
    // None when "outline" is missing or is not an object.
    return mapOrNone(raw_.value(QLatin1String("outline")));
}

QString ComponentResult::id() const {
    return textOr(raw_.value(QLatin1String("id")));
}

QString ComponentResult::name() const {
    // Falls back to id only when "name" is null or missing; an empty name text is kept as it is.
    if (const auto name = textOrNone(raw_.value(QLatin1String("name"))))
        return *name;
    return id();
}

Placement Placement::fromJson(const QJsonObject& map) {
    Placement p;
    // Missing or unreadable geometry reads as 0. The rotation is truncated by asInt and then
    // narrowed to int, with 0 degrees as the default.
    p.x = doubleOr0(map.value(QLatin1String("x")));
    p.y = doubleOr0(map.value(QLatin1String("y")));
    p.w = doubleOr0(map.value(QLatin1String("w")));
    p.h = doubleOr0(map.value(QLatin1String("h")));
    p.rotationDeg = static_cast<int>(asInt(map.value(QLatin1String("rotation_deg"))).value_or(0));
    const QJsonValue cut = map.value(QLatin1String("cut"));
    // An empty cut object counts as no cut, so cut stays none instead of becoming a zero
    // rectangle. A cut object that has only some of the keys fills the others with 0.
    if (cut.isObject() && !cut.toObject().isEmpty()) {
        const QJsonObject c = cut.toObject();
        p.cut = QRectF(doubleOr0(c.value(QLatin1String("x"))), doubleOr0(c.value(QLatin1String("y"))),
                       doubleOr0(c.value(QLatin1String("w"))), doubleOr0(c.value(QLatin1String("h"))));
    }
    return p;
}

std::optional<MeasuredSheetLayout> MeasuredSheetLayout::fromJson(const QJsonValue& value) {
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject map = value.toObject();
    MeasuredSheetLayout layout;
    // asMap gives an empty map when "sheet_mm" is missing, so the sheet size falls to 0 by 0.
    const QJsonObject sheet = asMap(map.value(QLatin1String("sheet_mm")));
    layout.sheetW = doubleOr0(sheet.value(QLatin1String("w")));
    layout.sheetH = doubleOr0(sheet.value(QLatin1String("h")));
    const QJsonObject usable = asMap(map.value(QLatin1String("usable_mm")));
    // Every key of "usable_mm" is copied, not just x, y, w and h, and values that are not numbers
    // are stored as 0.
    for (auto it = usable.begin(); it != usable.end(); ++it)
        layout.usable.insert(it.key(), doubleOr0(it.value()));
    for (const QJsonObject& placement : asMapList(map.value(QLatin1String("placements"))))
        layout.placements.append(Placement::fromJson(placement));
    // Only a JSON true counts; the text "true" or the number 1 reads as false.
    layout.fits = map.value(QLatin1String("fits")) == QJsonValue(true);
    layout.layoutMethod = textOrNone(map.value(QLatin1String("layout_method")));
    layout.nx = asInt(map.value(QLatin1String("nx")));
    layout.ny = asInt(map.value(QLatin1String("ny")));
    layout.rotationDeg = static_cast<int>(asInt(map.value(QLatin1String("rotation_deg"))).value_or(0));
    return layout;
}

// raw_ is declared before layout_, so it is initialised first, and the layout is read from raw_
// rather than from the moved-from parameter.
LayoutGroup::LayoutGroup(QJsonObject raw)
    : raw_(std::move(raw)), layout_(MeasuredSheetLayout::fromJson(raw_.value(QLatin1String("layout")))) {}

bool LayoutGroup::fits() const {
    // Reads the group's own "fits" key, not the "fits" of its nested layout.
    return raw_.value(QLatin1String("fits")) == QJsonValue(true);
}

QString LayoutGroup::componentId() const {
    return textOr(raw_.value(QLatin1String("component_id")));
}

MeasurementResult::MeasurementResult(QJsonObject raw) : raw_(std::move(raw)) {
    // The wrappers are built once here; components() and layouts() return these lists without
    // reading raw_ again.
    for (const QJsonObject& c : asMapList(raw_.value(QLatin1String("components"))))
        components_.append(ComponentResult(c));
    for (const QJsonObject& g : asMapList(raw_.value(QLatin1String("layout_groups"))))
        layouts_.append(LayoutGroup(g));
}

QString MeasurementResult::inputHash() const {
    return textOr(raw_.value(QLatin1String("input_hash")));
}
std::optional<qint64> MeasurementResult::snapshotId() const {
    return asInt(raw_.value(QLatin1String("measurement_snapshot_id")));
}
std::optional<qint64> MeasurementResult::quantity() const {
    return asInt(raw_.value(QLatin1String("quantity")));
}
QString MeasurementResult::geometryHash() const {
    return textOr(raw_.value(QLatin1String("geometry_hash")));
}
QString MeasurementResult::validity() const {
    return textOr(raw_.value(QLatin1String("validity")));
}
QString MeasurementResult::mode() const {
    return textOr(raw_.value(QLatin1String("mode")));
}
QString MeasurementResult::layoutHash() const {
    return textOr(raw_.value(QLatin1String("layout_hash")));
}
QString MeasurementResult::massBasis() const {
    return textOr(raw_.value(QLatin1String("mass_basis")));
}
QString MeasurementResult::engineVersion() const {
    return textOr(raw_.value(QLatin1String("engine_version")));
}
std::optional<QString> MeasurementResult::calculatedAt() const {
    return textOrNone(raw_.value(QLatin1String("calculated_at")));
}
bool MeasurementResult::productionReady() const {
    return raw_.value(QLatin1String("production_ready")) == QJsonValue(true);
}
bool MeasurementResult::resized() const {
    return raw_.value(QLatin1String("resized")) == QJsonValue(true);
}
QStringList MeasurementResult::errors() const {
    return asStrList(raw_.value(QLatin1String("errors")));
}
QStringList MeasurementResult::warnings() const {
    return asStrList(raw_.value(QLatin1String("warnings")));
}
QStringList MeasurementResult::formulaTrace() const {
    return asStrList(raw_.value(QLatin1String("formula_trace")));
}
QJsonObject MeasurementResult::machineProfile() const {
    return asMap(raw_.value(QLatin1String("machine_profile_snapshot")));
}
QJsonObject MeasurementResult::perProduct() const {
    return asMap(raw_.value(QLatin1String("per_product")));
}
QJsonObject MeasurementResult::massBalance() const {
    return asMap(raw_.value(QLatin1String("mass_balance")));
}
QJsonObject MeasurementResult::totals() const {
    // Reads mass_balance.totals. If either level is missing, the result is an empty map, and the
    // mass getters below then give none.
    return asMap(massBalance().value(QLatin1String("totals")));
}
std::optional<QString> MeasurementResult::goodMassG() const {
    // The mass totals come back as text forms, not numbers, and are none only when the key is null
    // or missing.
    return textOrNone(totals().value(QLatin1String("good_product_substrate_g")));
}
std::optional<QString> MeasurementResult::inputMassG() const {
    return textOrNone(totals().value(QLatin1String("planned_input_g")));
}
std::optional<QString> MeasurementResult::plannedResidualG() const {
    return textOrNone(totals().value(QLatin1String("planned_nonproduct_g")));
}
std::optional<QString> MeasurementResult::planResidualPercent() const {
    return textOrNone(totals().value(QLatin1String("plan_residual_percent")));
}

std::optional<qint64> MeasurementResult::totalSheets() const {
    // The sum starts as none and becomes a number only when some group has a readable
    // "total_sheets". So none means that no group reported a count, which is different from a
    // total of 0. Example: groups with 3, a missing value, and 5 give 8.
    std::optional<qint64> sum;
    for (const LayoutGroup& group : layouts_) {
        if (const auto n = asInt(group.raw().value(QLatin1String("total_sheets"))))
            sum = sum.value_or(0) + *n;
    }
    return sum;
}

bool MeasurementResult::anyDoesNotFit() const {
    for (const LayoutGroup& group : layouts_) {
        // A group counts as not fitting unless its "fits" is a JSON true, so a missing key also
        // counts. When every group fits, the error list is checked for the "DOES_NOT_FIT" code.
        if (!group.fits())
            return true;
    }
    return errors().contains(QStringLiteral("DOES_NOT_FIT"));
}

// ---- Module revision ----

ParameterField ParameterField::fromJson(const QJsonObject& map) {
    ParameterField f;
    f.name = textOr(map.value(QLatin1String("name")));
    // The unit defaults to "mm". The bounds and the step stay texts and are none when absent.
    f.unit = textOr(map.value(QLatin1String("unit")), QStringLiteral("mm"));
    f.min = textOrNone(map.value(QLatin1String("min")));
    f.max = textOrNone(map.value(QLatin1String("max")));
    f.step = textOrNone(map.value(QLatin1String("step")));
    f.mapsTo = textOrNone(map.value(QLatin1String("maps_to")));
    return f;
}

RevisionComponent RevisionComponent::fromJson(const QJsonObject& map) {
    RevisionComponent c;
    c.id = textOr(map.value(QLatin1String("id")));
    // The name falls back to the id. The quantity defaults to 1 when it is missing or cannot be
    // read.
    c.name = textOrNone(map.value(QLatin1String("name"))).value_or(c.id);
    c.materialRole = textOr(map.value(QLatin1String("material_role")), QStringLiteral("board"));
    c.grain = textOr(map.value(QLatin1String("grain")), QStringLiteral("any"));
    c.quantityPerProduct = asInt(map.value(QLatin1String("quantity_per_product"))).value_or(1);
    c.bboxMm = mapOrNone(map.value(QLatin1String("bbox_mm")));
    c.needsConfirmation = map.value(QLatin1String("needs_confirmation")) == QJsonValue(true);
    c.outline = mapOrNone(map.value(QLatin1String("outline")));
    return c;
}

OrderedJson RevisionComponent::toJson() const {
    OrderedJson map = OrderedJson::object();
    map.insert(QStringLiteral("id"), id)
        .insert(QStringLiteral("name"), name)
        .insert(QStringLiteral("quantity_per_product"), quantityPerProduct)
        .insert(QStringLiteral("material_role"), materialRole)
        .insert(QStringLiteral("grain"), grain);
    // The outline is written only when one is held; bboxMm and needsConfirmation are not written
    // at all.
    if (outline)
        map.insert(QStringLiteral("outline"), OrderedJson::fromJson(*outline));
    return map;
}

ModuleRevision ModuleRevision::fromJson(const QJsonObject& map) {
    ModuleRevision r;
    // The id and the revision number fall to 0 when missing or unreadable.
    r.id = asInt(map.value(QLatin1String("id"))).value_or(0);
    r.revisionNo = asInt(map.value(QLatin1String("revision_no"))).value_or(0);
    r.dimensionMode = textOr(map.value(QLatin1String("dimension_mode")), QStringLiteral("fixed"));
    const QJsonObject schema = asMap(map.value(QLatin1String("parameter_schema")));
    QJsonValue basis = map.value(QLatin1String("dimensions_basis"));
    // A top-level "dimensions_basis" wins. When it is null or missing, parameter_schema.basis is
    // used instead, and "neutral" applies when that is absent too.
    if (basis.isNull() || basis.isUndefined())
        basis = schema.value(QLatin1String("basis"));
    r.dimensionsBasis = textOr(basis, QStringLiteral("neutral"));
    r.geometryHash = textOr(map.value(QLatin1String("geometry_hash")));
    const QJsonObject nominal = asMap(map.value(QLatin1String("nominal_mm")));
    for (auto it = nominal.begin(); it != nominal.end(); ++it) {
        // Null nominal values are skipped rather than stored as text, so such a dimension has no
        // key in nominalMm.
        if (!it.value().isNull() && !it.value().isUndefined())
            r.nominalMm.insert(it.key(), textForm(it.value()));
    }
    // The fields come from parameter_schema.fields, so a missing schema leaves no parameter
    // fields.
    for (const QJsonObject& field : asMapList(schema.value(QLatin1String("fields"))))
        r.parameterFields.append(ParameterField::fromJson(field));
    for (const QJsonObject& component : asMapList(map.value(QLatin1String("components"))))
        r.components.append(RevisionComponent::fromJson(component));
    r.applicableMaterials = asMapList(map.value(QLatin1String("applicable_materials")));
    return r;
}

QStringList ModuleRevision::materialRoles() const {
    // Without components, the single role "board" is assumed, which is the same default each
    // component gets.
    if (components.isEmpty())
        return {QStringLiteral("board")};
    QStringList roles;
    for (const RevisionComponent& c : components) {
        if (!roles.contains(c.materialRole))
            roles.append(c.materialRole);
    }
    return roles;
}

QStringList ModuleRevision::basisChoices() const {
    // Any basis other than exactly "neutral", including an unknown text, offers both choices.
    if (dimensionsBasis == QLatin1String("neutral"))
        return {QStringLiteral("neutral")};
    return {QStringLiteral("inside"), QStringLiteral("outside")};
}

} // namespace measurement
