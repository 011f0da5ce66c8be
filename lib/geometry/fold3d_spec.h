#pragma once

// The fold specification of one part of a packaging module ("velpora.fold3d/1"): the panels of the
// flat net, the fold tree with its hinges and angles, the fold stages, corner gusset motions and the
// assembly of loose root panels. Written by the server's fold solver; this side only reads it,
// checks it strictly and decides whether it is still current for the module it came with.

#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <array>
#include <optional>
#include <stdexcept>

// A malformed fold document or another local geometry fault. The message is the user's text
// (a fixed Uzbek sentence) and is shown as it comes.
class FoldFormatError : public std::runtime_error {
public:
    explicit FoldFormatError(const QString& message);
    QString message() const { return m_message; }

private:
    QString m_message;
};

struct FoldPoint {
    double x = 0;
    double y = 0;
    friend bool operator==(const FoldPoint&, const FoldPoint&) = default;
};

using FoldRing = QList<FoldPoint>;
using FoldVec3 = std::array<double, 3>;
using FoldQuat = std::array<double, 4>; // [x, y, z, w]

struct Fold3dMotion {
    qint64 raiseStage = 0;
    qint64 settleStage = 0;

    // Reads a "right_corner_gusset" motion object; throws FoldFormatError.
    static Fold3dMotion fromJson(const QJsonValue& value);

    // The gusset's angle at progress t for a full angle `fullAngle` (radians) in a document of
    // `stageCount` stages: it rises to 135 degrees during the raise stage and settles to its own
    // angle during the settle stage.
    double angle(qint64 stageCount, double fullAngle, double t) const;
};

struct Fold3dPanel {
    QString id;
    QString role;
    QString label;
    FoldRing outline;
    QList<FoldRing> holes;
    std::optional<QString> parent;
    std::optional<std::array<FoldPoint, 2>> hinge;
    double angleDeg = 0;
    double axisAngleDeg = 0;
    double pivotYMm = 0;
    double layerOffsetMm = 0;
    qint64 stage = -1;
    qint64 layerIndex = 0;
    bool hiddenWhenClosed = false;
    std::optional<Fold3dMotion> motion;

    // Reads one panel object; throws FoldFormatError.
    static Fold3dPanel fromJson(const QJsonObject& raw);
};

struct Fold3dPlacement {
    QString root;
    FoldQuat quaternion{0, 0, 0, 1};
    FoldVec3 translateMm{0, 0, 0};
    FoldVec3 pivotMm{0, 0, 0};
    FoldVec3 liftMm{0, 0, 0};
    std::optional<FoldVec3> insertionMm;
    qint64 stage = 0;
};

// A validated fold specification. Immutable; copies share the document.
class Fold3dSpec {
public:
    static inline const QString schemaName = QStringLiteral("velpora.fold3d/1");
    static inline const QString currentParserVersion = QStringLiteral("vg-2.1");
    static inline const QString currentSolverVersion = QStringLiteral("fold-roles-0.36.0-r20");

    // Reads and checks a document; the first fault throws FoldFormatError with its message.
    static Fold3dSpec fromJson(const QJsonObject& json);
    // The specification, or none when the value is not an object or does not pass the checks.
    static std::optional<Fold3dSpec> tryParse(const QJsonValue& value);

    const QJsonObject& json() const { return m_json; }
    const QString& status() const { return m_status; }
    const QString& solverVersion() const { return m_solverVersion; }
    double thicknessMm() const { return m_thicknessMm; }
    const FoldQuat& orientation() const { return m_orientation; }
    qint64 stageCount() const { return m_stageCount; }
    const QList<Fold3dPanel>& panels() const { return m_panels; }
    const QList<Fold3dPlacement>& placements() const { return m_placements; }
    const QStringList& reviewReasons() const { return m_reviewReasons; }
    const QStringList& warnings() const { return m_warnings; }
    const QMap<QString, double>& dimsMm() const { return m_dimsMm; }

    std::optional<QString> parserVersion() const;
    std::optional<QString> sourceSha256() const;
    std::optional<QString> metaSha256() const;
    // Made by the current solver and parser from a known source drawing.
    bool isCurrent() const;
    // Current, and its meta hash is the hash of this module's fold meta text for that part.
    bool isCurrentFor(const QJsonObject& module, qint64 partIndex) const;

private:
    QJsonObject m_json;
    QString m_status;
    QString m_solverVersion;
    double m_thicknessMm = 0.5;
    FoldQuat m_orientation{0, 0, 0, 1};
    qint64 m_stageCount = 0;
    QList<Fold3dPanel> m_panels;
    QList<Fold3dPlacement> m_placements;
    QStringList m_reviewReasons;
    QStringList m_warnings;
    QMap<QString, double> m_dimsMm;
};

// The fold meta text ("velpora.foldmeta/1") of a module record and part, and its SHA-256 in
// lower-case hexadecimal. The server hashes the same text into a specification's "meta_sha256".
QString foldMetaCanonical(const QJsonObject& module, qint64 partIndex);
QString foldMetaHash(const QJsonObject& module, qint64 partIndex);
// A number of the fold meta text: at most six decimals, no trailing zeros; empty for no number.
QString foldMetaNumber(const QJsonValue& value);
// A text of the fold meta text: trimmed text form; numbers as foldMetaNumber.
QString foldMetaText(const QJsonValue& value);

// Shared by the fold engines: the text form of a JSON value (a text unchanged, a number in its
// shortest form, true/false/null, lists and objects as compact JSON).
QString foldTextForm(const QJsonValue& value);
// A whole number from a finite real, truncated towards zero and saturated at +-2^53.
qint64 foldTruncate(double value);

namespace fold_detail {
// The readers of the document; `context` names the value inside the message.
double readNum(const QJsonValue& value, const QString& context);
FoldVec3 readVec3(const QJsonValue& value, const QString& context);
FoldQuat readQuat(const QJsonValue& value, const QString& context);
FoldPoint readPoint(const QJsonValue& value, const QString& context);
FoldRing readRing(const QJsonValue& value, const QString& context);
} // namespace fold_detail
