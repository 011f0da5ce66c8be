#pragma once

// How a catalogue module is displayed: from the editor document, the server's render document,
// a document generated from its fold specification, a legacy fold profile, or flat only; and
// whether its 3-D model may be shown folded. One pure decision table plus the predicates that
// read its facts out of a module record.

#include "geometry/fold3d_spec.h"
#include "geometry/fold_legacy_profiles.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

struct DisplayInput {
    bool hasEditorDocument = false;
    bool hasFoldData = false;
    bool multiPart = false;
    bool specApproved = false;
    bool hasOverrides = false;
    bool editorUnverified = false;
    bool retiredLegacy = false;
    bool hasLegacyProfile = false;
    bool legacyDocument = false;
    bool hasRenderDocument = false;
    std::optional<QString> foldStatus;
    std::optional<QString> specStatus;
};

struct DisplayDecision {
    QString source;                // "editor", "legacy-path", "today", "multi-part", "spec",
                                   // "legacy-profile", "document", "none"
    bool solid = false;            // the 3-D model may be shown folded
    std::optional<QString> status; // "review", "approved", "auto", "legacy", "blocked" or none

    QJsonObject toJson() const;
    friend bool operator==(const DisplayDecision&, const DisplayDecision&) = default;
};

DisplayDecision decideFoldDisplay(const DisplayInput& input);

// Module predicates.
bool isAssemblyDieline(const QJsonObject& part);
int dielinePosition(const QJsonValue& parts);
bool isDielineModule(const QJsonObject& module);
bool payloadHasFoldData(const QJsonObject& module);
bool editorDrawingUnverified(const QJsonValue& editorDocument);
// The module's fold overrides of one part ("part_index", 1 when absent), in order.
QList<QJsonObject> moduleOverridesOf(const QJsonObject& module, qint64 page);
// No override sets a fold angle that the specification's matching panel disagrees with.
bool honoursOverrides(const Fold3dSpec& spec, const QList<QJsonObject>& overrides);

// Drawing signatures and legacy profiles. The table defaults to the built-in one.
double shoelaceArea(const FoldRing& points);
DrawingSignature drawingSignature(const Fold3dSpec& spec);
bool drawingSignatureMatches(const DrawingSignature& profile, const DrawingSignature& computed,
                             const LegacyProfilesData& table);
std::optional<LegacyProfileEntry> matchLegacyDrawing(const std::optional<Fold3dSpec>& spec,
                                                     const QJsonValue& modelRef,
                                                     const LegacyProfilesData& table = legacyProfiles());
std::optional<LegacyProfileEntry> legacyProfileFor(const std::optional<Fold3dSpec>& spec,
                                                   const QJsonValue& modelRef,
                                                   const LegacyProfilesData& table = legacyProfiles());
std::optional<LegacyProfileEntry> retiredLegacyPath(const QJsonValue& modelRef,
                                                    const QJsonValue& foldProfileId,
                                                    const LegacyProfilesData& table = legacyProfiles());

// The quarter turn about +Y (0, π/2, π or 3π/2) that brings the front panels of the folded model
// to its +Z side.
double specFrontYaw(const Fold3dSpec& spec);

// The decision for a module record, with the facts it was made from.
struct ModuleDisplay {
    DisplayInput input;
    DisplayDecision decision;
    qint64 page = 1;
    std::optional<Fold3dSpec> parsed;          // the module's "fold_spec" when it parses
    std::optional<Fold3dSpec> usable;          // ... and is current, of a known status, honours overrides
    std::optional<LegacyProfileEntry> profile; // live legacy profile recognising the drawing
};

// Fills the decision's input from a module record and decides. While the application is
// outdated (the server demands a newer build), a solid decision of a dieline module is shown flat
// with the review status instead.
ModuleDisplay decideModuleDisplay(const QJsonObject& module, bool appOutdated);
