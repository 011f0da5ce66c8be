/*
 * Builds JSON documents for fold tests and edits them by path. Test text goes through json, where
 * any malformed literal aborts the whole test binary. boxDocument parses one fixed document that
 * way, and currentDocumentFor adds a meta_sha256 member that foldMetaHash computes from the module
 * and page. patched splits a '/'-separated path and hands it to setAt, which rebuilds each array
 * or object on the way down and writes it back into its parent, because a QJsonObject or
 * QJsonArray taken from a value is a copy. patchedAll reads a JSON list of [path, value] pairs and
 * applies them in order, each one to the result of the one before.
 */
#include "fold_fixtures.h"

#include "geometry/fold3d_spec.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QStringList>

#include <cstdio>
#include <cstdlib>

namespace foldfx {

QJsonValue json(const char* text) {
    QJsonParseError error;
    // fromJson only accepts an array or object at the top level, so the text is wrapped in
    // brackets to let a bare scalar such as 5, "x" or null parse too; element 0 at the return
    // unwraps it again.
    const QByteArray wrapped = QByteArray("[") + text + "]";
    const QJsonDocument doc = QJsonDocument::fromJson(wrapped, &error);
    if (error.error != QJsonParseError::NoError) {
        // The parser's message and the offending literal go to stderr before the abort, so the
        // failing fixture can be found in the test log.
        std::fprintf(stderr, "bad fixture JSON: %s\n%s\n", qPrintable(error.errorString()), text);
        std::abort();
    }
    return doc.array().at(0);
}

// Besides valid panels, the document holds one chord that is a plain string and review reasons of
// number and null type, so code that reads it meets entries of the wrong type as well.
QJsonObject boxDocument() {
    return json(R"({
      "schema": "velpora.fold3d/1",
      "status": "review",
      "stage_count": 2,
      "orientation": {"quaternion": [0, 0, 0, 1]},
      "dims_mm": {"L": 100, "W": 60, "H": 40, "X": 5},
      "panels": [
        {"id": "base", "role": "base", "outline": [[0, 0], [100, 0], [100, 60], [0, 60]]},
        {"id": "front", "role": "wall_outer", "parent": "base", "hinge": [[0, 60], [100, 60]],
         "angle_deg": 90, "axis_angle_deg": 90, "stage": 0,
         "outline": [[0, 60], [100, 60], [100, 100], [0, 100]]},
        {"id": "back", "role": "wall_outer", "parent": "base", "hinge": [[100, 0], [0, 0]],
         "angle_deg": 90, "axis_angle_deg": 90, "stage": 0,
         "outline": [[0, 0], [100, 0], [100, -40], [0, -40]]},
        {"id": "left", "role": "wall_outer", "parent": "base", "hinge": [[0, 0], [0, 60]],
         "angle_deg": 90, "axis_angle_deg": -90, "stage": 0,
         "outline": [[0, 0], [0, 60], [-40, 60], [-40, 0]]},
        {"id": "right", "role": "wall_outer", "parent": "base", "hinge": [[100, 60], [100, 0]],
         "angle_deg": 90, "axis_angle_deg": -90, "stage": 0,
         "outline": [[100, 0], [140, 0], [140, 60], [100, 60]]},
        {"id": "wingP", "role": "corner_wing", "parent": "left", "hinge": [[-40, 60], [0, 60]],
         "angle_deg": 90, "axis_angle_deg": 90, "stage": 1,
         "motion": {"kind": "right_corner_gusset", "raise_stage": 0, "settle_stage": 1},
         "outline": [[-40, 60], [0, 60], [-40, 100]]},
        {"id": "wingQ", "role": "corner_wing", "parent": "front", "hinge": [[0, 60], [0, 100]],
         "angle_deg": 180, "axis_angle_deg": -180, "stage": 1,
         "motion": {"kind": "right_corner_gusset", "raise_stage": 0, "settle_stage": 1},
         "outline": [[0, 60], [0, 100], [-40, 100]]},
        {"id": "lid", "role": "lid", "outline": [[200, 0], [300, 0], [300, 60], [200, 60]],
         "holes": [[[240, 20], [260, 20], [260, 40], [240, 40]]]}
      ],
      "chords": [
        {"type": "cut", "a": "wingP", "b": "front"},
        "not a chord",
        {"type": "hinge", "a": "wingQ", "b": "wingP"},
        {"type": "hinge", "a": "left", "b": "base"}
      ],
      "assembly": [
        {"root": "lid", "stage": 1, "quaternion": [0, 0, 0, 1], "translate_mm": [-200, 40, 0]}
      ],
      "review_reasons": ["one", 2, null],
      "warnings": [],
      "solver_version": "fold-roles-0.36.0-r20",
      "parser_version": "vg-2.1",
      "source_sha256": "aa"
    })")
        .toObject();
}

QJsonObject currentDocumentFor(const QJsonObject& module, qint64 page) {
    QJsonObject doc = boxDocument();
    // insert overwrites any meta_sha256 that boxDocument might carry, so each call yields exactly
    // one hash for the given module and page.
    doc.insert(QStringLiteral("meta_sha256"), foldMetaHash(module, page));
    return doc;
}

namespace {

// keys[i] is the path segment for this level; the node handed in is a copy, and the rebuilt node
// is returned for the caller to store.
QJsonValue setAt(const QJsonValue& node, const QStringList& keys, int i, const QJsonValue& value) {
    const QString& key = keys.at(i);
    const bool last = i == keys.size() - 1;
    if (node.isArray()) {
        QJsonArray a = node.toArray();
        // A segment that is not a number gives index 0 from toInt; an index equal to the list size
        // appends, so "panels/8" adds a ninth panel to the fixture's eight.
        const int index = key.toInt();
        if (last) {
            if (value.isUndefined())
                a.removeAt(index);
            else if (index == a.size())
                a.append(value);
            else
                a[index] = value;
        } else {
            // The changed child must be assigned back into the array copy, or the edit would be
            // lost when the copy goes out of scope.
            a[index] = setAt(a.at(index), keys, i + 1, value);
        }
        return a;
    }
    // Any node that is not an array, including the undefined value of a missing key, becomes an
    // object here, so patched(doc, "a/b", 1) with no "a" creates {"a": {"b": 1}}.
    QJsonObject o = node.toObject();
    if (last) {
        if (value.isUndefined())
            o.remove(key);
        else
            o.insert(key, value);
    } else {
        o.insert(key, setAt(o.value(key), keys, i + 1, value));
    }
    return o;
}

} // namespace

QJsonObject patched(QJsonObject doc, const QString& path, const QJsonValue& value) {
    return setAt(doc, path.split(QLatin1Char('/')), 0, value).toObject();
}

QJsonObject patchedAll(QJsonObject doc, const QString& patchesJson) {
    // The patch text is parsed through json, so a malformed patch list aborts like a bad fixture.
    const QJsonArray patches = json(patchesJson.toUtf8().constData()).toArray();
    for (const QJsonValue& p : patches) {
        const QJsonArray pair = p.toArray();
        // JSON has no way to say "remove", and null must stay insertable as a value, so the string
        // "$remove" is mapped to Undefined, which setAt treats as removal; for example [["status",
        // "$remove"]] drops the status member.
        const QJsonValue value = pair.at(1) == QJsonValue(QStringLiteral("$remove"))
                                     ? QJsonValue(QJsonValue::Undefined)
                                     : pair.at(1);
        // Each patch sees the document left by the earlier ones, so after a removal from a list
        // the later indices in the same patch list refer to the shifted entries.
        doc = patched(doc, pair.at(0).toString(), value);
    }
    return doc;
}

} // namespace foldfx
