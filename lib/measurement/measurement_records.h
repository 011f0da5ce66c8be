#pragma once

#include "core/json_read.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QMap>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <QStringList>

#include <optional>

class OrderedJson;

// Records of the server's material-measurement engine and of a module's published revision, the
// lenient readers they are built with, the parsers of what a manager types, and the number
// formatters of the measurement screens. Everything here is pure.
namespace measurement {

// ---- Lenient readers (a missing key and a JSON null are the same) ----

// The shared readers behave as the measurement records need: a copy of a map (empty for anything
// else) and the maps of a list.
using ::asMap;
using ::asMapList;

// A number's integer part (toward zero); a text read as an integer, else as a real and truncated;
// none for null and for anything that reads as no finite number.
std::optional<qint64> asInt(const QJsonValue& value);
// A number as it is; anything else read from its text form; none when that fails.
std::optional<double> asDouble(const QJsonValue& value);
// Each item of a list as text (texts unchanged, others in their text form, null as "null").
QStringList asStrList(const QJsonValue& value);
// The text form of a value, or none for null or a missing key.
std::optional<QString> textOrNone(const QJsonValue& value);
// The text form of a value, or `fallback` for null or a missing key.
QString textOr(const QJsonValue& value, const QString& fallback = {});

// ---- Input parsers (none for input they refuse) ----

// "12,5" -> "12.5", "2 500" -> "2500"; digits with at most one point, no sign; zero refused
// unless allowed. The answer is a normal-form text with up to 3 decimals.
std::optional<QString> parseDecimal(const QString& text, bool allowZero = false);
// A length above 0 in millimetres (normal form, 3 decimals). A typed "mm" or "cm" suffix wins over
// `unit` ("mm" or "cm").
std::optional<QString> parseLengthMm(const QString& text, const QString& unit);
// A positive whole number (digits only).
std::optional<qint64> parseCount(const QString& text);
// A millimetre text shown in `unit`: centimetres with 2 decimals, millimetres with 3; the empty
// text when it does not read.
QString mmInUnit(const std::optional<QString>& mm, const QString& unit);

// ---- Formatters ----

// A number grouped by three with blanks, at most `maxDigits` decimals, trailing zeros dropped;
// "—" for none or a blank text; a text that is no number comes back trimmed and unchanged.
QString fmtDec(const QJsonValue& value, int maxDigits = 3);
// A mass in grams: "999.9 g", "1 500 g (1.5 kg)".
QString fmtMass(const QJsonValue& value);

// ---- Outlines ----

using Ring = QList<QPointF>;
struct OutlineRings {
    QList<Ring> outer;
    QList<Ring> holes;
};
// The rings of three or more points of an outline map ("rings" or "outer", and "holes").
OutlineRings outlinePoints(const std::optional<QJsonObject>& outline);

// The component of a plain rectangular sheet of w x h millimetres (normal-form texts).
OrderedJson simpleSheetComponent(const QString& widthMm, const QString& heightMm);

// ---- Measurement answer ----

class ComponentResult {
public:
    explicit ComponentResult(QJsonObject raw) : raw_(std::move(raw)) {}
    const QJsonObject& raw() const { return raw_; }
    std::optional<QJsonObject> outline() const;
    QString id() const;
    QString name() const;

private:
    QJsonObject raw_;
};

// One piece on a press sheet: its layout envelope and, when the server sent one, its cut box.
struct Placement {
    double x = 0;
    double y = 0;
    double w = 0;
    double h = 0;
    int rotationDeg = 0;
    std::optional<QRectF> cut;

    static Placement fromJson(const QJsonObject& map);
};

// The sheet layout of a measurement answer (lengths in millimetres on the sheet).
struct MeasuredSheetLayout {
    double sheetW = 0;
    double sheetH = 0;
    QMap<QString, double> usable; // "x", "y", "w", "h" among others
    QList<Placement> placements;
    bool fits = false;
    std::optional<QString> layoutMethod;
    std::optional<qint64> nx;
    std::optional<qint64> ny;
    int rotationDeg = 0;

    // None when the value is no map.
    static std::optional<MeasuredSheetLayout> fromJson(const QJsonValue& value);
};

class LayoutGroup {
public:
    explicit LayoutGroup(QJsonObject raw);
    const QJsonObject& raw() const { return raw_; }
    const std::optional<MeasuredSheetLayout>& layout() const { return layout_; }
    bool fits() const;
    QString componentId() const;

private:
    QJsonObject raw_;
    std::optional<MeasuredSheetLayout> layout_;
};

// One answer of the measurement engine; getters read the answer map on each call.
class MeasurementResult {
public:
    explicit MeasurementResult(QJsonObject raw);
    const QJsonObject& raw() const { return raw_; }
    const QList<ComponentResult>& components() const { return components_; }
    const QList<LayoutGroup>& layouts() const { return layouts_; }

    QString inputHash() const;
    std::optional<qint64> snapshotId() const;
    std::optional<qint64> quantity() const;
    QString geometryHash() const;
    QString validity() const;
    QString mode() const;
    QString layoutHash() const;
    QString massBasis() const;
    QString engineVersion() const;
    std::optional<QString> calculatedAt() const;
    bool productionReady() const;
    bool resized() const;
    QStringList errors() const;
    QStringList warnings() const;
    QStringList formulaTrace() const;
    QJsonObject machineProfile() const;
    QJsonObject perProduct() const;
    QJsonObject massBalance() const;
    QJsonObject totals() const;
    std::optional<QString> goodMassG() const;
    std::optional<QString> inputMassG() const;
    std::optional<QString> plannedResidualG() const;
    std::optional<QString> planResidualPercent() const;
    std::optional<qint64> totalSheets() const;
    bool anyDoesNotFit() const;

private:
    QJsonObject raw_;
    QList<ComponentResult> components_;
    QList<LayoutGroup> layouts_;
};

// ---- Module revision ----

struct ParameterField {
    QString name;
    QString unit = QStringLiteral("mm");
    std::optional<QString> min;
    std::optional<QString> max;
    std::optional<QString> step;
    std::optional<QString> mapsTo;

    static ParameterField fromJson(const QJsonObject& map);
};

struct RevisionComponent {
    QString id;
    QString name;
    QString materialRole = QStringLiteral("board");
    QString grain = QStringLiteral("any");
    qint64 quantityPerProduct = 1;
    std::optional<QJsonObject> bboxMm;
    bool needsConfirmation = false;
    std::optional<QJsonObject> outline;

    static RevisionComponent fromJson(const QJsonObject& map);
    // "id", "name", "quantity_per_product", "material_role", "grain", then "outline" when held.
    OrderedJson toJson() const;
};

// The published revision of a packaging module.
struct ModuleRevision {
    qint64 id = 0;
    qint64 revisionNo = 0;
    QString dimensionMode = QStringLiteral("fixed");
    QString dimensionsBasis = QStringLiteral("neutral");
    QString geometryHash;
    QMap<QString, QString> nominalMm; // "width", "depth", "height" -> millimetres
    QList<ParameterField> parameterFields;
    QList<RevisionComponent> components;
    QList<QJsonObject> applicableMaterials;

    static ModuleRevision fromJson(const QJsonObject& map);
    // Each component's role once, first appearance first; ["board"] without components.
    QStringList materialRoles() const;
    // ["neutral"] for a neutral basis, else ["inside", "outside"].
    QStringList basisChoices() const;
    bool isFixed() const { return dimensionMode != QLatin1String("parametric"); }
};

} // namespace measurement
