/*
 * Turns a JSON table compiled into the program into LegacyProfilesData: three tolerances, then per
 * profile its id, model references, coarse fingerprint, drawing signature and optional retirement
 * text. legacyProfiles() parses legacyProfilesText() once, on its first call, into a
 * function-local static and hands out references to it for the rest of the run. The readers never
 * fail: a missing or wrongly typed field becomes 0, an empty list or an empty string. Text that is
 * not a JSON object yields zero tolerances and no profiles.
 */
#include "geometry/fold_legacy_profiles.h"

#include "geometry/fold3d_spec.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <cmath>

namespace {

// Every profile is retired: the solver now folds each of these drawings itself. Of each drawing
// only the counts and the largest and smallest area and hinge length are on record; the coarse
// fingerprints and the inner entries of the two lists are stand-ins. No displayed result depends
// on them while every profile is retired; a profile brought back to life needs its real values.
const char kBuiltInProfiles[] = R"json(
{
  "schema": "velpora.fold-legacy-profiles/1",
  "note": "Fold profiles of drawings that were animated by hand before the fold solver; all retired.",
  "tolerance": {
    "area_rel": 0.002,
    "area_abs_mm2": 2,
    "length_mm": 0.3
  },
  "profiles": [
    {
      "id": "interlocking-tray-517430",
      "model_refs": ["517430"],
      "fixture": "interlocking-tray-517430.svg",
      "signature": {
        "fine": "bca2a66c4fa0ed633a92c7d34092f302cf66f04d49c4dca4c28420a02a480976",
        "coarse": "5d0f8c664dcea5afa2183940f91285bb6c16770a35a79f0cad159362f58cba88",
        "family": "base:double_wall_tray"
      },
      "drawing": {
        "panels": 25,
        "roots": 1,
        "hinges": 24,
        "areas": [59999.78, 58619.837, 56960.866, 51774.622, 49937.227, 39713.707, 38347.923, 35422.961, 33027.39, 31374.225, 27085.889, 26555.499, 24937.642, 23136.556, 20704.07, 14858.024, 10651.065, 9079.206, 7156.229, 6094.071, 5944.083, 5255.038, 4591.579, 4063.483, 1884.409],
        "hinge_lengths": [300, 255.686, 250.445, 227.458, 222.976, 212.978, 200.12, 199.166, 191.006, 168.217, 162.05, 148.748, 134.709, 133.344, 131.244, 128.796, 117.827, 108.636, 102.555, 93.765, 87.388, 74.132, 73.364, 59]
      },
      "retired": "2026-02-09: the solver folds this drawing itself; the legacy tray animation passed panels through each other"
    },
    {
      "id": "cake-handle-40962215",
      "model_refs": ["40962215"],
      "fixture": "cake-handle-40962215.svg",
      "signature": {
        "fine": "df483349d2f8d9e746293a2606671e150e623cd11cd5c36db88090e470a981e1",
        "coarse": "7bcaae331ba16cc2ec19cdba30a9865aff904ad91950b0849e2178de23baa6f0",
        "family": "tube:snap_lock+handle_roof+lean_triangles"
      },
      "drawing": {
        "panels": 15,
        "roots": 1,
        "hinges": 14,
        "areas": [25751.61, 25311.954, 22982.572, 20365.798, 19751.6, 18393.734, 16313.734, 15222.037, 14418.5, 12847.496, 9960.422, 6945.428, 6193.222, 4444.4, 3574.913],
        "hinge_lengths": [170.001, 168.878, 167.473, 166.752, 165.222, 163.815, 163.183, 161.766, 161.472, 161.333, 159.325, 158.961, 156.069, 149.7]
      },
      "retired": "2026-02-09: another export of the same drawing fell back to this profile and was shown with a wrong assembly"
    },
    {
      "id": "dispenser-352806",
      "model_refs": ["352806"],
      "fixture": "dispenser-352806.svg",
      "signature": {
        "fine": "6b0dbfd99afb979b0c47447bfeccb8880a5530110571e41435949999d5a7d2a8",
        "coarse": "70dfde056f83e521537cb55070acb864993df9a20426fe6521653f4d8777dc31",
        "family": "tube:tuck_end+sloped_header_door"
      },
      "drawing": {
        "panels": 24,
        "roots": 1,
        "hinges": 23,
        "areas": [19170.212, 19039.257, 16958.249, 16731.358, 15792.501, 14774.08, 13508.145, 12885.253, 12476.99, 10624.037, 8959.706, 8722.458, 7617.812, 7519.97, 5600.497, 4899.051, 3389.844, 2655.631, 2423.38, 1730.777, 1353.091, 1320.561, 630.291, 202.32],
        "hinge_lengths": [159.499, 153.603, 152.956, 143.344, 140.525, 134.289, 116.323, 102.182, 99.004, 91.91, 87.651, 78.442, 77.933, 71.51, 70.048, 58.839, 56.652, 52.549, 52.357, 44.581, 41.052, 20.57, 19.999]
      },
      "retired": "2026-02-09: its assembly was wrong against the solver's fold angles (3 of 24)"
    }
  ]
})json";

double realOf(const QJsonValue& v) {
    const double d = v.toDouble();
    return std::isfinite(d) ? d : 0.0;
}

// Only a JSON number reaches foldTruncate; a string such as "25", a bool, null or an absent key
// gives 0, so a count is never read from text.
qint64 wholeOf(const QJsonValue& v) {
    return v.isDouble() ? foldTruncate(v.toDouble()) : 0;
}

// A value that is not an array gives an empty list. Each element goes through realOf, so a bad
// element keeps its place as 0 instead of being dropped: [1.5, "x", 2] becomes 1.5, 0, 2 and the
// list keeps its length.
QList<double> realsOf(const QJsonValue& v) {
    QList<double> out;
    for (const QJsonValue& e : v.toArray())
        out.append(realOf(e));
    return out;
}

} // namespace

// The lists keep the order they have in the JSON; nothing here sorts them or checks that their
// lengths agree with the panel and hinge counts.
DrawingSignature DrawingSignature::fromJson(const QJsonObject& json) {
    DrawingSignature s;
    s.panels = wholeOf(json.value(QStringLiteral("panels")));
    s.roots = wholeOf(json.value(QStringLiteral("roots")));
    s.hinges = wholeOf(json.value(QStringLiteral("hinges")));
    s.areas = realsOf(json.value(QStringLiteral("areas")));
    s.hingeLengths = realsOf(json.value(QStringLiteral("hinge_lengths")));
    return s;
}

LegacyProfilesData LegacyProfilesData::fromJson(const QJsonObject& json) {
    LegacyProfilesData d;
    // An absent tolerance object reads as an empty one, so all three tolerances become 0.
    const QJsonObject tolerance = json.value(QStringLiteral("tolerance")).toObject();
    d.areaRel = realOf(tolerance.value(QStringLiteral("area_rel")));
    d.areaAbsMm2 = realOf(tolerance.value(QStringLiteral("area_abs_mm2")));
    d.lengthMm = realOf(tolerance.value(QStringLiteral("length_mm")));
    // Every array element becomes an entry, even one that is not an object: it reads as an empty
    // object and gives an entry with empty text and zero counts.
    for (const QJsonValue& v : json.value(QStringLiteral("profiles")).toArray()) {
        const QJsonObject o = v.toObject();
        LegacyProfileEntry e;
        e.id = foldTextForm(o.value(QStringLiteral("id")));
        for (const QJsonValue& ref : o.value(QStringLiteral("model_refs")).toArray())
            e.modelRefs.append(foldTextForm(ref));
        // Of the signature only the coarse fingerprint is kept; the other signature fields are not
        // read.
        e.coarse = o.value(QStringLiteral("signature")).toObject().value(QStringLiteral("coarse")).toString();
        e.drawing = DrawingSignature::fromJson(o.value(QStringLiteral("drawing")).toObject());
        const QJsonValue retired = o.value(QStringLiteral("retired"));
        // Only a string sets retired; any other type, or no key at all, leaves it empty.
        if (retired.isString())
            e.retired = retired.toString();
        d.profiles.append(e);
    }
    return d;
}

// Builds a new QByteArray from the literal on every call, copying up to its terminating NUL.
QByteArray legacyProfilesText() {
    return QByteArray(kBuiltInProfiles);
}

const LegacyProfilesData& legacyProfiles() {
    // The static is initialised on the first call only, and C++ runs that initialisation once even
    // when several threads make the first call together.
    static const LegacyProfilesData data =
        LegacyProfilesData::fromJson(QJsonDocument::fromJson(legacyProfilesText()).object());
    return data;
}
