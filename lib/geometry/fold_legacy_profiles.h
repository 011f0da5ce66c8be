#pragma once

// Legacy fold profiles ("velpora.fold-legacy-profiles/1"): drawings whose fold animation was made
// by hand before the fold solver, recognised by the solver's coarse fingerprint and by a drawing
// signature (panel areas and hinge lengths). Built into the program and read once.

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

struct DrawingSignature {
    qint64 panels = 0;
    qint64 roots = 0;
    qint64 hinges = 0;
    QList<double> areas;        // mm², largest first, 3 decimals
    QList<double> hingeLengths; // mm, longest first, 3 decimals

    static DrawingSignature fromJson(const QJsonObject& json);
};

struct LegacyProfileEntry {
    QString id;
    QString coarse;
    QStringList modelRefs;
    DrawingSignature drawing;
    std::optional<QString> retired; // why the profile is never shown; none for a live profile
};

struct LegacyProfilesData {
    double areaRel = 0;
    double areaAbsMm2 = 0;
    double lengthMm = 0;
    QList<LegacyProfileEntry> profiles;

    static LegacyProfilesData fromJson(const QJsonObject& json);
};

// The built-in table, parsed on first use.
const LegacyProfilesData& legacyProfiles();
// The built-in table's JSON text.
QByteArray legacyProfilesText();
