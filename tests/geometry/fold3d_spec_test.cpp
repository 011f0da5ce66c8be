// Reading and checking fold specifications, their freshness and the fold meta text.

#include "geometry/fold3d_spec.h"

#include "fold_fixtures.h"
#include "geometry/fold3d_kinematics.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>
#include <QTest>

#include <cmath>
#include <limits>
#include <random>

using foldfx::json;

namespace {

// The message of the format error that reading `doc` ends with; empty when it reads.
QString parseError(const QJsonObject& doc) {
    // fromJson either returns a specification, which is dropped here, or throws FoldFormatError.
    // An empty QString therefore means the document read, so callers assert success by comparing
    // against QString(). Exceptions of any other type are not caught and reach the test itself.
    try {
        Fold3dSpec::fromJson(doc);
        return {};
    } catch (const FoldFormatError& e) {
        return e.message();
    }
}

// Linear scan in panel order that returns the first panel with a matching id. qFatal ends the
// whole test process rather than failing one test, so callers only pass ids they already know
// exist.
const Fold3dPanel& panelById(const Fold3dSpec& spec, const QString& id) {
    for (const Fold3dPanel& p : spec.panels())
        if (p.id == id)
            return p;
    qFatal("no panel %s", qPrintable(id));
}

// What every caller relies on once a document parses.
void checkInvariants(const Fold3dSpec& spec) {
    // Because QVERIFY and QCOMPARE return from this helper on failure, a failed check ends only
    // checkInvariants and not the calling test. The id set is filled completely before any
    // ancestor walk below, since each walk tests membership against all ids.
    QSet<QString> ids;
    for (const Fold3dPanel& p : spec.panels()) {
        QVERIFY(!ids.contains(p.id));
        ids.insert(p.id);
    }
    for (const Fold3dPanel& p : spec.panels()) {
        // A panel has a parent exactly when it has a hinge, so pose code can rely on one whenever
        // it finds the other.
        QCOMPARE(p.parent.has_value(), p.hinge.has_value());
        // Only an upper bound is checked, because the reader keeps negative stages: -1 for an
        // absent or text stage, and -3 as given.
        QVERIFY(p.stage < spec.stageCount());
        if (p.motion)
            QVERIFY(p.motion->settleStage < spec.stageCount());
        // Walks from each panel up to its root. A repeated id in `seen` means a loop, and without
        // that check the walk would never end. The cost per panel is its depth, which is why this
        // helper is not run on the 20000-panel chain below.
        QSet<QString> seen;
        std::optional<QString> cur = p.id;
        while (cur) {
            QVERIFY(ids.contains(*cur));
            QVERIFY(!seen.contains(*cur));
            seen.insert(*cur);
            // This is reached only after the membership check above has passed, so panelById is
            // never asked for an unknown id here.
            cur = panelById(spec, *cur).parent;
        }
    }
    // Every placement must hang from an existing root panel, one with no parent, and its stage
    // must be below stageCount.
    for (const Fold3dPlacement& pl : spec.placements()) {
        QVERIFY(ids.contains(pl.root));
        QVERIFY(!panelById(spec, pl.root).parent);
        QVERIFY(pl.stage < spec.stageCount());
    }
}

} // namespace

// QTest runs each slot in declaration order. Each `_data` slot fills a table of named rows, and
// the slot of the same name without the suffix runs once per row, reading the row's columns with
// QFETCH.
class FoldSpecTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void readsTheBox();
    void lenientFields_data();
    void lenientFields();
    void rejects_data();
    void rejects();
    void nonFiniteNumbersAreRejected_data();
    void nonFiniteNumbersAreRejected();
    void tryParseAnswersNoneForOtherValues();
    void longChainsAndHugeCountsStayCheap();
    void deeplyNestedValues();
    void mutatedDocumentsNeverCrash();
    void freshness_data();
    void freshness();
    void foldMetaNumber_data();
    void foldMetaNumber();
    void foldMetaText_data();
    void foldMetaText();
    void foldMetaCanonicalText();
    void foldMetaHashOfKnownText();
};

// Reads the fixture unchanged. The expected values below are the fixture's own content, and the
// later table rows patch that same fixture by path.
void FoldSpecTest::readsTheBox() {
    const Fold3dSpec spec = Fold3dSpec::fromJson(foldfx::boxDocument());
    QCOMPARE(spec.status(), QStringLiteral("review"));
    QCOMPARE(spec.stageCount(), 2);
    QCOMPARE(spec.panels().size(), 8);
    QCOMPARE(spec.thicknessMm(), 0.5);
    QCOMPARE(spec.dimsMm(), (QMap<QString, double>{{"L", 100}, {"W", 60}, {"H", 40}}));
    QCOMPARE(spec.reviewReasons(), (QStringList{"one", "2", "null"}));
    const Fold3dPanel& base = panelById(spec, "base");
    QVERIFY(!base.parent);
    // The base panel has no usable stage number, which the reader stores as -1.
    QCOMPARE(base.stage, -1);
    QCOMPARE(base.label, QStringLiteral("base"));
    const Fold3dPanel& wing = panelById(spec, "wingQ");
    QCOMPARE(*wing.parent, QStringLiteral("front"));
    QCOMPARE(wing.axisAngleDeg, -180.0);
    QVERIFY(wing.motion);
    // The corner motion of wingQ raises at stage 0 and settles at stage 1, the last stage when
    // stageCount is 2.
    QCOMPARE(wing.motion->raiseStage, 0);
    QCOMPARE(wing.motion->settleStage, 1);
    QCOMPARE(panelById(spec, "lid").holes.size(), 1);
    QCOMPARE(spec.placements().size(), 1);
    const Fold3dPlacement& pl = spec.placements().front();
    QCOMPARE(pl.root, QStringLiteral("lid"));
    // The placement keeps its translation as given. Lift is the zero vector, and insertion is an
    // empty optional when the member is not present.
    QCOMPARE(pl.translateMm, (FoldVec3{-200, 40, 0}));
    QCOMPARE(pl.liftMm, (FoldVec3{0, 0, 0}));
    QVERIFY(!pl.insertionMm);
    checkInvariants(spec);
}

// Documents that read, and what the reader makes of the lenient members.
void FoldSpecTest::lenientFields_data() {
    // `patches` is a JSON list of [path, value] pairs that patchedAll applies to the fixture.
    // `panel` names the panel for per-panel fields and is empty otherwise. `field` selects the
    // accessor that lenientFields reads, and `expected` is that accessor's value as text. The rows
    // use "$remove" for members they describe as absent.
    QTest::addColumn<QString>("patches");
    QTest::addColumn<QString>("panel");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("expected");

    // An integral real counts as an integer stage count, while 2.5 is rejected in rejects_data.
    QTest::newRow("stage_count 3.0 reads as 3") << R"([["stage_count", 3.0]])"
                                                << ""
                                                << "stageCount"
                                                << "3";
    // Replaces every panel with one unstaged panel; its text stage reads as -1, which passes the
    // bound against 0. A null assembly is also accepted, so no placement stage is checked against
    // a count of 0.
    QTest::newRow("stage_count 0 without staged panels")
        << R"([["stage_count", 0], ["panels", [{"id": "a", "outline": [[0,0],[1,0],[1,1]], "stage": "x"}]],
              ["assembly", null]])"
        << ""
        << "stageCount"
        << "0";
    // Panel stages are truncated: 1.9 becomes 1. Stage counts and motion stages reject fractions
    // instead.
    QTest::newRow("stage 1.9 truncates to 1") << R"([["panels/2/stage", 1.9]])"
                                              << "back"
                                              << "stage"
                                              << "1";
    // A text stage is tolerated only on a panel without motion. On wingP, which has motion, the
    // same patch is an error (see rejects_data).
    QTest::newRow("text stage without motion is -1") << R"([["panels/2/stage", "1"]])"
                                                     << "back"
                                                     << "stage"
                                                     << "-1";
    QTest::newRow("absent stage is -1") << R"([["panels/2/stage", "$remove"]])"
                                        << "back"
                                        << "stage"
                                        << "-1";
    // There is no lower bound on a plain panel's stage, so -3 survives the read and the
    // invariants.
    QTest::newRow("negative stage kept") << R"([["panels/2/stage", -3]])"
                                         << "back"
                                         << "stage"
                                         << "-3";
    // Only the first two numbers of an outline point are used, so [0, 0, 9] reads as (0, 0). A
    // point with a single number is rejected instead.
    QTest::newRow("third coordinate ignored") << R"([["panels/0/outline", [[0, 0, 9], [1, 2, 3], [5, 5]]]])"
                                              << "base"
                                              << "outline1"
                                              << "1,2";
    // A null role reads as "unknown". A non-text role is kept in its text form, so 12 becomes
    // "12".
    QTest::newRow("role defaults to unknown") << R"([["panels/2/role", null]])"
                                              << "back"
                                              << "role"
                                              << "unknown";
    QTest::newRow("role text form") << R"([["panels/7/role", 12]])"
                                    << "lid"
                                    << "role"
                                    << "12";
    // With no patches, front's label equals its id, because the fixture's front panel has no label
    // member.
    QTest::newRow("label defaults to id") << R"([])"
                                          << "front"
                                          << "label"
                                          << "front";
    // Only the JSON value true hides a panel; the text "true" reads as false.
    QTest::newRow("hidden only for literal true") << R"([["panels/1/hidden_when_closed", "true"]])"
                                                  << "front"
                                                  << "hidden"
                                                  << "false";
    QTest::newRow("hidden true") << R"([["panels/1/hidden_when_closed", true]])"
                                 << "front"
                                 << "hidden"
                                 << "true";
    // layer_index 2.7 truncates to 2. Text reads as 0 here, whereas a text stage reads as -1.
    QTest::newRow("layer_index truncates") << R"([["panels/1/layer_index", 2.7]])"
                                           << "front"
                                           << "layerIndex"
                                           << "2";
    QTest::newRow("layer_index text is 0") << R"([["panels/1/layer_index", "2"]])"
                                           << "front"
                                           << "layerIndex"
                                           << "0";
    // The quaternion is kept as given and not normalised, so its w component still prints as
    // 1.0000009. A w of 1.000002 lies beyond the tolerance and is rejected.
    QTest::newRow("quaternion within 1e-6 of unit") << R"([["orientation/quaternion", [0, 0, 0, 1.0000009]]])"
                                                    << ""
                                                    << "orientation"
                                                    << "1.0000009";
    // "blocked" is an accepted status. "draft", or any non-text status, ends the read.
    QTest::newRow("status review") << R"([["status", "blocked"]])"
                                   << ""
                                   << "status"
                                   << "blocked";
    // A null thickness falls back to 0.5, while a text thickness is rejected.
    QTest::newRow("thickness default") << R"([["thickness_mm", null]])"
                                       << ""
                                       << "thickness"
                                       << "0.5";
    QTest::newRow("thickness read") << R"([["thickness_mm", 0.4]])"
                                    << ""
                                    << "thickness"
                                    << "0.4";
    // A numeric solver_version is kept as text ("36"). An absent one reads as an empty string,
    // which isCurrent later treats as another solver.
    QTest::newRow("solver version text form") << R"([["solver_version", 36]])"
                                              << ""
                                              << "solver"
                                              << "36";
    QTest::newRow("solver version absent") << R"([["solver_version", "$remove"]])"
                                           << ""
                                           << "solver"
                                           << "";
    // Members the reader does not use are accepted with any type. The stage count is only a probe
    // that the read succeeded.
    QTest::newRow("unused keys accepted")
        << R"([["source", {}], ["family", 3], ["confidence", "x"], ["display_policy", []], ["outside_mm", null]])"
        << ""
        << "stageCount"
        << "2";
    // A placement stage of -1.5 becomes -1, which is truncation toward zero; floor would give -2.
    // Negative placement stages pass, but 2.2 truncates to 2, which is not below stageCount 2, and
    // is rejected.
    QTest::newRow("negative placement stage accepted") << R"([["assembly/0/stage", -1.5]])"
                                                       << ""
                                                       << "placementStage"
                                                       << "-1";
    QTest::newRow("insertion read") << R"([["assembly/0/insertion_mm", [0, 0, 5]]])"
                                    << ""
                                    << "insertion"
                                    << "5";
    // A second placement, rooted at base, is appended after the fixture's lid placement, and the
    // reader keeps document order.
    QTest::newRow("later placement kept in order")
        << R"([["assembly/1", {"root": "base", "stage": 0, "quaternion": [0, 0, 0, 1]}]])"
        << ""
        << "placements"
        << "2";
    // Neither the text "true" nor the number 1 counts as an inferred hinge. The literal true on
    // these panels fails the gusset checks in rejects_data, and these values do not.
    QTest::newRow("inferred hinge only when literally true")
        << R"([["panels/5/inferred_hinge", "true"], ["panels/3/inferred_hinge", 1]])"
        << ""
        << "stageCount"
        << "2";
    // A review_reasons member that is not a list yields an empty list rather than an error.
    QTest::newRow("review_reasons not a list") << R"([["review_reasons", "x"]])"
                                               << ""
                                               << "reasons"
                                               << "0";
}

// The parseError comparison comes first so that a failing row reports the reader's message and
// returns before the second fromJson call throws out of the test.
void FoldSpecTest::lenientFields() {
    QFETCH(QString, patches);
    QFETCH(QString, panel);
    QFETCH(QString, field);
    QFETCH(QString, expected);
    const QJsonObject doc = foldfx::patchedAll(foldfx::boxDocument(), patches);
    QCOMPARE(parseError(doc), QString());
    const Fold3dSpec spec = Fold3dSpec::fromJson(doc);
    checkInvariants(spec);
    QString actual;
    // Document-level fields are read straight from the specification. Any other field name is
    // looked up on the row's panel.
    if (field == "stageCount")
        actual = QString::number(spec.stageCount());
    else if (field == "orientation")
        actual = QString::number(spec.orientation()[3], 'g', 10);
    else if (field == "status")
        actual = spec.status();
    else if (field == "thickness")
        actual = QString::number(spec.thicknessMm());
    else if (field == "solver")
        actual = spec.solverVersion();
    else if (field == "placementStage")
        actual = QString::number(spec.placements().front().stage);
    else if (field == "insertion")
        actual = QString::number((*spec.placements().front().insertionMm)[2]);
    else if (field == "placements")
        actual = QString::number(spec.placements().size());
    else if (field == "reasons")
        actual = QString::number(spec.reviewReasons().size());
    else {
        const Fold3dPanel& p = panelById(spec, panel);
        if (field == "stage")
            actual = QString::number(p.stage);
        else if (field == "outline1")
            actual = QStringLiteral("%1,%2").arg(p.outline.at(1).x).arg(p.outline.at(1).y);
        else if (field == "role")
            actual = p.role;
        else if (field == "label")
            actual = p.label;
        else if (field == "hidden")
            actual = p.hiddenWhenClosed ? "true" : "false";
        else if (field == "layerIndex")
            actual = QString::number(p.layerIndex);
    }
    QCOMPARE(actual, expected);
}

// Each fault ends the read with its own message; earlier checks win over later ones.
void FoldSpecTest::rejects_data() {
    // `patches` is applied to the fixture as in lenientFields, and `message` is the exact text of
    // the FoldFormatError that must end the read.
    QTest::addColumn<QString>("patches");
    QTest::addColumn<QString>("message");

    // The messages contain non-ASCII characters such as ‘ and ≥, so the literals are converted
    // explicitly from UTF-8.
    const auto row = [](const char* name, const char* patches, const char* message) {
        QTest::newRow(name) << QString::fromUtf8(patches) << QString::fromUtf8(message);
    };
    row("schema", R"([["schema", "velpora.fold3d/2"]])", "FoldSpec: sxema mos emas");
    // The status is not a known value, yet the schema message wins, so the schema is checked
    // before the status.
    row("schema before status", R"([["schema", null], ["status", "x"]])", "FoldSpec: sxema mos emas");
    row("status unknown", R"([["status", "draft"]])", "FoldSpec: holat noto‘g‘ri");
    row("status not text", R"([["status", ["auto"]]])", "FoldSpec: holat noto‘g‘ri");
    row("panels empty", R"([["panels", []]])", "FoldSpec: bo‘laklar yo‘q");
    row("panels object", R"([["panels", {"id": "a"}]])", "FoldSpec: bo‘laklar yo‘q");
    // A panel that is not an object has no id to report, so its message names no panel. Later
    // panel messages begin with the panel's id.
    row("panel not object", R"([["panels/3", 7]])", "FoldSpec: bo‘lak");
    row("panel id empty", R"([["panels/1/id", ""]])", "FoldSpec: bo‘lak id yo‘q");
    row("panel id number", R"([["panels/1/id", 5]])", "FoldSpec: bo‘lak id yo‘q");
    // An outline needs at least three points: two points give the "too short" message. A point
    // with one number, or a text point, gives the point message. A text coordinate gives the
    // number message, and a non-list or absent outline gives the outline message.
    row("outline too short", R"([["panels/0/outline", [[0, 0], [1, 1]]]])",
        "FoldSpec: base konturi yetarli emas");
    row("outline point of one number", R"([["panels/0/outline/1", [12]]])",
        "FoldSpec: base.outline nuqta emas");
    row("outline point text", R"([["panels/0/outline/1", "1,2"]])", "FoldSpec: base.outline nuqta emas");
    row("outline coordinate text", R"([["panels/0/outline/1", ["1", 2]]])",
        "FoldSpec: base.outline raqam emas");
    row("outline not a list", R"([["panels/0/outline", {"a": 1}]])", "FoldSpec: base.outline kontur emas");
    row("outline missing", R"([["panels/0/outline", "$remove"]])", "FoldSpec: base.outline kontur emas");
    // A hinge must be a list of exactly two points. Three points, or a text value, give the hinge
    // message, while a malformed point gives the point message.
    row("hinge of three points", R"([["panels/1/hinge/2", [5, 5]]])", "FoldSpec: front.hinge noto‘g‘ri");
    row("hinge not a list", R"([["panels/1/hinge", "a-b"]])", "FoldSpec: front.hinge noto‘g‘ri");
    row("hinge point bad", R"([["panels/1/hinge/1", [1]]])", "FoldSpec: front.hinge nuqta emas");
    row("parent number", R"([["panels/1/parent", 0]])", "FoldSpec: front.parent noto‘g‘ri");
    // Removing front's hinge while keeping its parent, or giving the root base a hinge, both fail
    // the pairing of parent and hinge.
    row("parent without hinge", R"([["panels/1/hinge", "$remove"]])",
        "FoldSpec: front ota-bo‘lak va buklama mos emas");
    // Both the hinge and the motion of wingP are broken, yet the pairing message wins, so pairing
    // is checked before motion.
    row("parent without hinge before motion", R"([["panels/5/hinge", null], ["panels/5/motion", null]])",
        "FoldSpec: wingP ota-bo‘lak va buklama mos emas");
    row("hinge without parent", R"([["panels/0/hinge", [[0, 0], [1, 0]]]])",
        "FoldSpec: base ota-bo‘lak va buklama mos emas");
    // A null motion, an extra key, or a kind of "left_corner_gusset" are all rejected. The
    // "missing settle" row swaps settle_stage for an unknown key, keeping the key count at three,
    // and still fails.
    row("motion null", R"([["panels/5/motion", null]])", "FoldSpec: burchak harakati noto‘g‘ri");
    row("motion fourth key", R"([["panels/5/motion/extra", 1]])", "FoldSpec: burchak harakati noto‘g‘ri");
    row("motion kind", R"([["panels/5/motion/kind", "left_corner_gusset"]])",
        "FoldSpec: burchak harakati noto‘g‘ri");
    row("motion missing settle", R"([["panels/5/motion/settle_stage", "$remove"], ["panels/5/motion/x", 1]])",
        "FoldSpec: burchak harakati noto‘g‘ri");
    // Motion stages must be numbers. These messages name the motion field but not the panel.
    row("motion raise text", R"([["panels/5/motion/raise_stage", "0"]])",
        "FoldSpec: motion.raise_stage raqam emas");
    row("motion settle null", R"([["panels/5/motion/settle_stage", null]])",
        "FoldSpec: motion.settle_stage raqam emas");
    // Equal raise and settle stages, a fractional raise (0.5) and a negative raise (-1) all fail
    // the stage relation of the motion.
    row("motion equal stages", R"([["panels/5/motion/raise_stage", 2], ["panels/5/motion/settle_stage", 2]])",
        "FoldSpec: burchak harakati bosqichlari noto‘g‘ri");
    row("motion fractional", R"([["panels/5/motion/raise_stage", 0.5]])",
        "FoldSpec: burchak harakati bosqichlari noto‘g‘ri");
    row("motion negative raise", R"([["panels/5/motion/raise_stage", -1]])",
        "FoldSpec: burchak harakati bosqichlari noto‘g‘ri");
    // A panel with motion needs numeric stage, angle_deg and axis_angle_deg, where a plain panel
    // tolerates a text or absent stage.
    row("motion panel stage text", R"([["panels/5/stage", "1"]])", "FoldSpec: wingP.stage raqam emas");
    row("motion panel angle missing", R"([["panels/5/angle_deg", "$remove"]])",
        "FoldSpec: wingP.angle_deg raqam emas");
    row("motion panel axis missing", R"([["panels/5/axis_angle_deg", null]])",
        "FoldSpec: wingP.axis_angle_deg raqam emas");
    // The motion must agree with the panel's own fold. Angles of 45, an axis off by only 1e-6, or
    // a panel stage of 0 instead of the settle stage 1 are each enough to fail.
    row("motion angle 45", R"([["panels/5/angle_deg", 45], ["panels/5/axis_angle_deg", 45]])",
        "FoldSpec: wingP burchak harakati buklamaga mos emas");
    row("motion axis off", R"([["panels/5/axis_angle_deg", 90.000001]])",
        "FoldSpec: wingP burchak harakati buklamaga mos emas");
    row("motion stage not settle", R"([["panels/5/stage", 0]])",
        "FoldSpec: wingP burchak harakati buklamaga mos emas");
    // A root with matching angles and stage still fails, so a motion needs a panel that folds from
    // a parent.
    row("motion on a root",
        R"([["panels/0/motion", {"kind": "right_corner_gusset", "raise_stage": 0, "settle_stage": 1}],
        ["panels/0/angle_deg", 90], ["panels/0/axis_angle_deg", 90], ["panels/0/stage", 1]])",
        "FoldSpec: base burchak harakati buklamaga mos emas");
    // Holes are a list of outlines. Their points are checked like outline points, and the messages
    // use the `holes` name.
    row("holes not a list", R"([["panels/7/holes", 3]])", "FoldSpec: lid.holes kontur emas");
    row("hole point bad", R"([["panels/7/holes/0/2", [1]]])", "FoldSpec: lid.holes nuqta emas");
    // These four numeric members are checked on every panel, front included, which has no motion.
    // Text, a bool or a list fail, unlike the lenient layer_index.
    row("angle text", R"([["panels/1/angle_deg", "90"]])", "FoldSpec: front.angle_deg raqam emas");
    row("axis angle bool", R"([["panels/1/axis_angle_deg", true]])",
        "FoldSpec: front.axis_angle_deg raqam emas");
    row("pivot text", R"([["panels/1/pivot_y_mm", "1"]])", "FoldSpec: front.pivot_y_mm raqam emas");
    row("layer offset list", R"([["panels/1/layer_offset_mm", [1]]])",
        "FoldSpec: front.layer_offset_mm raqam emas");
    row("repeated id", R"([["panels/2/id", "front"]])", "FoldSpec: takrorlangan id front");
    // Panel 1 repeats base's id, but back's bad outline is reported instead. Every panel is read
    // before ids are compared.
    row("panel error beats repeated id", R"([["panels/1/id", "base"], ["panels/2/outline", []]])",
        "FoldSpec: back konturi yetarli emas");
    // The stage count must be a non-negative integer number. A fraction, a negative value, text or
    // absence all give the same message.
    row("stage_count fractional", R"([["stage_count", 2.5]])", "FoldSpec: stage_count yo‘q");
    row("stage_count negative", R"([["stage_count", -1]])", "FoldSpec: stage_count yo‘q");
    row("stage_count text", R"([["stage_count", "2"]])", "FoldSpec: stage_count yo‘q");
    row("stage_count absent", R"([["stage_count", "$remove"]])", "FoldSpec: stage_count yo‘q");
    // The duplicate id is reported although stage_count is also null, so ids are compared before
    // the stage count is read.
    row("repeated id before stage_count", R"([["panels/2/id", "front"], ["stage_count", null]])",
        "FoldSpec: takrorlangan id front");
    row("parent missing", R"([["panels/1/parent", "ghost"]])", "FoldSpec: front ota-bo‘lagi ghost yo‘q");
    row("stage too high", R"([["panels/2/stage", 2]])", "FoldSpec: back bosqichi ≥ stage_count");
    // With stage_count 0, the first panel in order with a stage of 0 or more is reported: front,
    // since base reads as -1.
    row("stage 0 of stage_count 0", R"([["stage_count", 0]])", "FoldSpec: front bosqichi ≥ stage_count");
    // An unknown parent is reported before back's out-of-range stage, so parents are resolved
    // before stages are bounded.
    row("missing parent before stage", R"([["panels/2/stage", 5], ["panels/2/parent", "ghost"]])",
        "FoldSpec: back ota-bo‘lagi ghost yo‘q");
    // A panel that is its own parent is reported as a loop. So is base hanging from back, since
    // back's ancestry comes back to base.
    row("self parent", R"([["panels/1/parent", "front"]])", "FoldSpec: buklash daraxtida aylana bor");
    row("two-panel cycle", R"([["panels/0/parent", "back"], ["panels/0/hinge", [[0, 0], [1, 0]]]])",
        "FoldSpec: buklash daraxtida aylana bor");
    // Each change below, whether to wingP itself, to panel 3 or to base's role, is reported
    // against wingP. The check therefore looks at panels other than the gusset and requires exact
    // values: an angle of 89 or an axis of 90.5 already fails.
    row("wing role", R"([["panels/5/role", "flap"]])",
        "FoldSpec: wingP burchak harakati ota-buklamaga mos emas");
    row("wing inferred hinge", R"([["panels/5/inferred_hinge", true]])",
        "FoldSpec: wingP burchak harakati ota-buklamaga mos emas");
    row("wall role", R"([["panels/3/role", "wall_inner"]])",
        "FoldSpec: wingP burchak harakati ota-buklamaga mos emas");
    row("wall angle", R"([["panels/3/angle_deg", 89]])",
        "FoldSpec: wingP burchak harakati ota-buklamaga mos emas");
    row("wall axis", R"([["panels/3/axis_angle_deg", 90.5]])",
        "FoldSpec: wingP burchak harakati ota-buklamaga mos emas");
    row("wall stage", R"([["panels/3/stage", 1]])",
        "FoldSpec: wingP burchak harakati ota-buklamaga mos emas");
    row("wall inferred", R"([["panels/3/inferred_hinge", true]])",
        "FoldSpec: wingP burchak harakati ota-buklamaga mos emas");
    row("base role", R"([["panels/0/role", "floor"]])",
        "FoldSpec: wingP burchak harakati ota-buklamaga mos emas");
    // `chords` must be a list. Every gusset needs exactly one hinge chord linking it to a partner
    // panel that also has motion. A cut chord leaves no partner, a chord to front gives a partner
    // without motion, and a second chord gives two partners.
    row("chords missing", R"([["chords", "$remove"]])", "FoldSpec: burchak juftligi yo‘q");
    row("chords object", R"([["chords", {"type": "hinge"}]])", "FoldSpec: burchak juftligi yo‘q");
    row("no partner", R"([["chords/2/type", "cut"]])", "FoldSpec: wingP burchak juftligi noto‘g‘ri");
    row("partner without motion", R"([["chords/2/a", "front"]])",
        "FoldSpec: wingP burchak juftligi noto‘g‘ri");
    row("two partners", R"([["chords/4", {"type": "hinge", "a": "wingP", "b": "wingQ"}]])",
        "FoldSpec: wingP burchak juftligi noto‘g‘ri");
    // With a partner present, the partner must also match: changing panel 6's angles, its settle
    // stage and stage, or its parent to left breaks that match.
    row("partner angle sum", R"([["panels/6/angle_deg", 90], ["panels/6/axis_angle_deg", 90]])",
        "FoldSpec: wingP burchak juftligi mos emas");
    row("partner stages",
        R"([["panels/6/motion/settle_stage", 2], ["panels/6/stage", 2], ["stage_count", 3]])",
        "FoldSpec: wingP burchak juftligi mos emas");
    row("partner on the same wall", R"([["panels/6/parent", "left"]])",
        "FoldSpec: wingP burchak juftligi mos emas");
    // `assembly` must be a list of objects, each with a text root. Anything else gives the bare
    // assembly message, while a root that is missing or not a tree root gives its own message.
    row("assembly not a list", R"([["assembly", {"root": "lid"}]])", "FoldSpec: assembly");
    row("assembly element", R"([["assembly/0", "lid"]])", "FoldSpec: assembly");
    row("assembly root number", R"([["assembly/0/root", 7]])", "FoldSpec: assembly");
    row("assembly root not root", R"([["assembly/0/root", "front"]])", "FoldSpec: assembly ildizi noto‘g‘ri");
    row("assembly root unknown", R"([["assembly/0/root", "ghost"]])", "FoldSpec: assembly ildizi noto‘g‘ri");
    row("assembly stage text", R"([["assembly/0/stage", "1"]])", "FoldSpec: assembly.stage raqam emas");
    row("assembly stage absent", R"([["assembly/0/stage", "$remove"]])",
        "FoldSpec: assembly.stage raqam emas");
    // 2.2 truncates to 2, which is not below stage_count 2.
    row("assembly stage high", R"([["assembly/0/stage", 2.2]])", "FoldSpec: assembly bosqichi ≥ stage_count");
    row("assembly quaternion missing", R"([["assembly/0/quaternion", "$remove"]])",
        "FoldSpec: assembly.quaternion kvaternion emas");
    row("assembly quaternion of 3", R"([["assembly/0/quaternion", [0, 0, 1]]])",
        "FoldSpec: assembly.quaternion kvaternion emas");
    row("assembly quaternion text", R"([["assembly/0/quaternion", [0, 0, "0", 1]]])",
        "FoldSpec: assembly.quaternion raqam emas");
    // The quaternion needs four finite numbers of unit length: [0, 0, 0, 1.5] has length 1.5.
    row("assembly quaternion long", R"([["assembly/0/quaternion", [0, 0, 0, 1.5]]])",
        "FoldSpec: assembly.quaternion birlik kvaternion emas");
    row("translate of 2", R"([["assembly/0/translate_mm", [1, 2]]])",
        "FoldSpec: assembly.translate_mm 3 o‘lchamli emas");
    row("assembly pivot text", R"([["assembly/0/pivot_mm", "0,0,0"]])",
        "FoldSpec: assembly.pivot_mm 3 o‘lchamli emas");
    row("lift element", R"([["assembly/0/lift_mm", [0, null, 0]]])", "FoldSpec: assembly.lift_mm raqam emas");
    row("insertion of 4", R"([["assembly/0/insertion_mm", [0, 0, 0, 0]]])",
        "FoldSpec: assembly.insertion_mm 3 o‘lchamli emas");
    // The translate vector is also malformed, but the quaternion's message wins, so the quaternion
    // is checked before the vectors.
    row("quaternion read before vectors",
        R"([["assembly/0/translate_mm", [1]], ["assembly/0/quaternion", [0, 0, 0, 2]]])",
        "FoldSpec: assembly.quaternion birlik kvaternion emas");
    // `orientation` must be an object holding a quaternion member. A bare four-number list in its
    // place is rejected.
    row("orientation missing", R"([["orientation", "$remove"]])",
        "FoldSpec: orientation.quaternion kvaternion emas");
    row("orientation not object", R"([["orientation", [0, 0, 0, 1]]])",
        "FoldSpec: orientation.quaternion kvaternion emas");
    row("orientation too long", R"([["orientation/quaternion", [0, 0, 0, 1.000002]]])",
        "FoldSpec: orientation.quaternion birlik kvaternion emas");
    // The orientation is null, yet the assembly root error wins, so placements are checked before
    // the orientation.
    row("assembly before orientation", R"([["orientation", null], ["assembly/0/root", "front"]])",
        "FoldSpec: assembly ildizi noto‘g‘ri");
    row("thickness text", R"([["thickness_mm", "0.5"]])", "FoldSpec: thickness_mm raqam emas");
}

// fromJson, reached through parseError, and tryParse must agree: every rejected document makes
// tryParse return an empty optional instead of throwing.
void FoldSpecTest::rejects() {
    QFETCH(QString, patches);
    QFETCH(QString, message);
    const QJsonObject doc = foldfx::patchedAll(foldfx::boxDocument(), patches);
    QCOMPARE(parseError(doc), message);
    QVERIFY(!Fold3dSpec::tryParse(doc));
}

// Non-finite numbers cannot come from JSON text but can reach the reader from code.
void FoldSpecTest::nonFiniteNumbersAreRejected_data() {
    // `path` and `value` go to patched, which sets a single member. The value is a double built in
    // code, so infinity and NaN can be placed anywhere.
    QTest::addColumn<QString>("path");
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("message");
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Infinite and NaN stage counts give the same message as fractional or negative ones.
    QTest::newRow("stage_count inf") << "stage_count" << inf << "FoldSpec: stage_count yo‘q";
    QTest::newRow("stage_count nan") << "stage_count" << nan << "FoldSpec: stage_count yo‘q";
    QTest::newRow("outline nan") << "panels/0/outline/1/0" << nan << "FoldSpec: base.outline raqam emas";
    // A non-finite hinge coordinate gives the number message, not the hinge-shape or point
    // message.
    QTest::newRow("hinge inf") << "panels/1/hinge/0/1" << -inf << "FoldSpec: front.hinge raqam emas";
    QTest::newRow("angle nan") << "panels/1/angle_deg" << nan << "FoldSpec: front.angle_deg raqam emas";
    QTest::newRow("quaternion nan") << "orientation/quaternion/3" << nan
                                    << "FoldSpec: orientation.quaternion raqam emas";
    QTest::newRow("assembly stage inf") << "assembly/0/stage" << inf << "FoldSpec: assembly.stage raqam emas";
    QTest::newRow("motion raise nan")
        << "panels/5/motion/raise_stage" << nan << "FoldSpec: motion.raise_stage raqam emas";
    QTest::newRow("thickness inf") << "thickness_mm" << inf << "FoldSpec: thickness_mm raqam emas";
    // 1e300 is finite and passes the number check, so it reaches the range check and gets the
    // stage message.
    QTest::newRow("huge panel stage")
        << "panels/1/stage" << 1e300 << "FoldSpec: front bosqichi ≥ stage_count";
}

void FoldSpecTest::nonFiniteNumbersAreRejected() {
    QFETCH(QString, path);
    QFETCH(double, value);
    QFETCH(QString, message);
    // patched sets one path, unlike the patch lists of the other tables.
    QCOMPARE(parseError(foldfx::patched(foldfx::boxDocument(), path, QJsonValue(value))), message);
}

void FoldSpecTest::tryParseAnswersNoneForOtherValues() {
    // tryParse takes any QJsonValue. Null, a string whose text looks like an object, a list
    // wrapping a valid document and an empty object all give none; only the document object itself
    // reads.
    QVERIFY(!Fold3dSpec::tryParse(QJsonValue()));
    QVERIFY(!Fold3dSpec::tryParse(QJsonValue(QStringLiteral("{}"))));
    QVERIFY(!Fold3dSpec::tryParse(QJsonArray{foldfx::boxDocument()}));
    QVERIFY(!Fold3dSpec::tryParse(QJsonObject()));
    QVERIFY(Fold3dSpec::tryParse(foldfx::boxDocument()));
}

// A chain of many panels, each hanging from the one before, and absurdly large stage numbers:
// checking and posing stay linear and finite.
void FoldSpecTest::longChainsAndHugeCountsStayCheap() {
    // Every panel except the first hangs from the previous one, with a stage of 1e15 under a stage
    // count of 1e300, so each stage is in range. checkInvariants is not called here, since its
    // walks would take about 20000·20001/2 ≈ 2·10⁸ steps.
    constexpr int kPanels = 20000;
    QJsonArray panels;
    for (int i = 0; i < kPanels; ++i) {
        QJsonObject p{{"id", QStringLiteral("p%1").arg(i)},
                      {"outline", json("[[0, 0], [10, 0], [10, 10]]")},
                      {"stage", 1e15},
                      {"axis_angle_deg", 1}};
        if (i > 0) {
            p.insert("parent", QStringLiteral("p%1").arg(i - 1));
            p.insert("hinge", json("[[0, 0], [10, 0]]"));
        }
        panels.append(p);
    }
    QJsonObject doc = foldfx::boxDocument();
    doc.insert("panels", panels);
    doc.insert("stage_count", 1e300);
    // The fixture's placement is rooted at lid, which is not among the new panels, so the read
    // would fail if the assembly stayed.
    doc.remove("assembly");
    const std::optional<Fold3dSpec> spec = Fold3dSpec::tryParse(doc);
    QVERIFY(spec);
    // The stage is held as a 64-bit integer, so 1e15 survives exactly.
    QCOMPARE(spec->panels().back().stage, qint64(1e15));
    // pose returns one entry per panel. worldPoint then carries the corner (10, 10) of the last
    // panel through all 19999 hinges, and every coordinate must stay finite.
    const Fold3dKinematics kin(*spec);
    const Fold3dPoses poses = kin.pose(1);
    QCOMPARE(poses.size(), kPanels);
    const FoldVec3 tip = kin.worldPoint(poses, QStringLiteral("p%1").arg(kPanels - 1), {10, 10}, 1);
    for (double c : tip)
        QVERIFY(std::isfinite(c));

    // The same chain closed into a loop at its far end.
    QJsonObject first = panels.at(0).toObject();
    // at() returns a copy, so the edited object is written back into the array, and the array is
    // inserted again because doc holds its own copy. Now every panel has a parent, and the read
    // must report a loop.
    first.insert("parent", QStringLiteral("p%1").arg(kPanels - 1));
    first.insert("hinge", json("[[0, 0], [10, 0]]"));
    panels[0] = first;
    doc.insert("panels", panels);
    QCOMPARE(parseError(doc), QStringLiteral("FoldSpec: buklash daraxtida aylana bor"));
}

// Nesting far deeper than any real document, in text and in values built in code.
void FoldSpecTest::deeplyNestedValues() {
    // Compact output has no space after the colon, so the literal key matches. The 100000-deep
    // list becomes review_reasons, and the original value moves to key "x". If fromJson rejects
    // the text, object() is empty, which tryParse also answers with none.
    QByteArray text = QJsonDocument(foldfx::boxDocument()).toJson(QJsonDocument::Compact);
    const QByteArray deep = QByteArray(100000, '[') + "1" + QByteArray(100000, ']');
    text.replace("\"review_reasons\":", "\"review_reasons\":" + deep + ",\"x\":");
    QVERIFY(!Fold3dSpec::tryParse(QJsonDocument::fromJson(text).object()));

    // Nesting 3000 deep is built in code, where no text parser limits it. Where an outline, a
    // status or a quaternion is expected, it gives the usual shape messages. As a role or a review
    // reason it reads, and the role keeps its JSON text form, starting with "[[[[".
    QJsonValue nested = QJsonArray{QJsonArray{0, 0}};
    for (int i = 0; i < 3000; ++i)
        nested = QJsonArray{nested};
    QCOMPARE(parseError(foldfx::patched(foldfx::boxDocument(), "panels/0/outline", nested)),
             QStringLiteral("FoldSpec: base.outline nuqta emas"));
    QCOMPARE(parseError(foldfx::patched(foldfx::boxDocument(), "status", nested)),
             QStringLiteral("FoldSpec: holat noto‘g‘ri"));
    QCOMPARE(parseError(foldfx::patched(foldfx::boxDocument(), "orientation/quaternion", nested)),
             QStringLiteral("FoldSpec: orientation.quaternion kvaternion emas"));
    const std::optional<Fold3dSpec> spec =
        Fold3dSpec::tryParse(foldfx::patched(foldfx::patched(foldfx::boxDocument(), "panels/7/role", nested),
                                             "review_reasons", QJsonArray{nested}));
    QVERIFY(spec);
    QVERIFY(spec->panels().back().role.startsWith(QStringLiteral("[[[[")));
}

// Random mutations of a valid document: the reader answers a specification or a format error,
// never anything else, and every specification it answers can be posed.
void FoldSpecTest::mutatedDocumentsNeverCrash() {
    // A fixed seed makes every run produce the same documents, so a round number in a failure
    // message can be reproduced. pick(n) returns 0 to n - 1 and needs n ≥ 1; every call passes a
    // positive constant or the size of a non-empty container.
    std::mt19937 rng(20261214u);
    const auto pick = [&](int n) { return int(std::uniform_int_distribution<int>(0, n - 1)(rng)); };
    const QJsonObject base = foldfx::boxDocument();

    // There are 14 equally likely choices, and the default case covers the fourteenth. Undefined
    // is the signal that mutate uses to delete a member. The ids "front" and "base" hit reference
    // fields, and the unit quaternion and small half-integers hit numeric checks.
    const auto randomValue = [&]() -> QJsonValue {
        switch (pick(14)) {
        case 0:
            return QJsonValue();
        case 1:
            return QJsonValue(QJsonValue::Undefined);
        case 2:
            return true;
        case 3:
            return QStringLiteral("front");
        case 4:
            return -1;
        case 5:
            return 1e308;
        case 6:
            return std::numeric_limits<double>::quiet_NaN();
        case 7:
            return std::numeric_limits<double>::infinity();
        case 8:
            return QJsonArray();
        case 9:
            return QJsonObject();
        case 10:
            return double(pick(4)) + (pick(2) ? 0.5 : 0.0);
        case 11:
            return json("[0, 0, 0, 1]");
        case 12: {
            QJsonValue deep = QJsonArray{1, 2};
            for (int i = 0; i < 200; ++i)
                deep = QJsonArray{deep};
            return deep;
        }
        default:
            return QStringLiteral("base");
        }
    };
    // Replaces (or removes) a random member somewhere in the tree.
    std::function<QJsonValue(const QJsonValue&, int)> mutate = [&](const QJsonValue& node,
                                                                   int depth) -> QJsonValue {
        // The root (depth 0) is replaced wholesale only if it is empty, so the document stays an
        // object. Below the root, one object in four is replaced by a random value.
        if (node.isObject()) {
            QJsonObject o = node.toObject();
            if (o.isEmpty() || (depth > 0 && pick(4) == 0))
                return randomValue();
            const QStringList keys = o.keys();
            const QString key = keys.at(pick(int(keys.size())));
            // One time in three the chosen member gets a random value directly; otherwise the
            // mutation descends into it.
            const QJsonValue v = pick(3) == 0 ? randomValue() : mutate(o.value(key), depth + 1);
            // An Undefined result deletes the member instead of storing it, so members can vanish
            // as well as change.
            if (v.isUndefined())
                o.remove(key);
            else
                o.insert(key, v);
            return o;
        }
        if (node.isArray()) {
            QJsonArray a = node.toArray();
            // Arrays are replaced one time in four. Otherwise, one time in six an element is
            // duplicated, and the rest of the time one element is mutated or, if the result is
            // Undefined, removed.
            if (a.isEmpty() || pick(4) == 0)
                return randomValue();
            const int i = pick(int(a.size()));
            if (pick(6) == 0) {
                a.append(a.at(i)); // duplicates a panel, a point, a chord ...
                return a;
            }
            const QJsonValue v = mutate(a.at(i), depth + 1);
            if (v.isUndefined())
                a.removeAt(i);
            else
                a[i] = v;
            return a;
        }
        return randomValue();
    };

    int parsed = 0;
    for (int round = 0; round < 3000; ++round) {
        QJsonValue doc = base;
        // Each round starts again from the fixture and applies between one and four mutations.
        const int steps = 1 + pick(4);
        for (int s = 0; s < steps; ++s)
            doc = mutate(doc, 0);
        std::optional<Fold3dSpec> spec;
        // tryParse must turn every failure into none. Any exception that escapes fails the test
        // and names the round.
        try {
            spec = Fold3dSpec::tryParse(doc);
        } catch (...) {
            QFAIL(qPrintable(QStringLiteral("round %1 threw past tryParse").arg(round)));
        }
        // Raw text mutation too: a flipped byte in the serialised document.
        QByteArray text = QJsonDocument(doc.toObject()).toJson(QJsonDocument::Compact);
        if (!text.isEmpty()) {
            text[pick(int(text.size()))] = "{}[],:\"0-9e."[pick(12)];
            (void)Fold3dSpec::tryParse(QJsonDocument::fromJson(text).object());
        }
        if (!spec)
            continue;
        ++parsed;
        // Every accepted specification must keep the invariants and be posable at the start, the
        // middle and the end. outline.front() exists because the reader demands at least three
        // points.
        checkInvariants(*spec);
        const Fold3dKinematics kin(*spec, 0.3);
        for (double t : {0.0, 0.37, 1.0}) {
            const Fold3dPoses poses = kin.pose(t);
            QCOMPARE(poses.size(), spec->panels().size());
            for (const Fold3dPanel& p : spec->panels())
                (void)kin.worldPoint(poses, p.id, p.outline.front(), t, 1);
        }
    }
    // Fewer than 100 accepted documents in 3000 rounds would leave the invariant and posing checks
    // too rarely exercised.
    QVERIFY2(parsed > 100, "the mutations should leave a fair share of valid documents");
}

void FoldSpecTest::freshness_data() {
    // `current` is the expected isCurrent result, from the document alone. `currentForModule` is
    // the expected isCurrentFor result, which also needs meta_sha256 to match the hash computed
    // from the module for part 1.
    QTest::addColumn<QString>("patches");
    QTest::addColumn<bool>("current");
    QTest::addColumn<bool>("currentForModule");

    QTest::newRow("current") << R"([])" << true << true;
    // Another solver or parser version, a non-text parser version or an empty source hash make
    // both checks false. A missing or wrong meta hash fails only the module check.
    QTest::newRow("other solver") << R"([["solver_version", "fold-roles-0.35.0"]])" << false << false;
    QTest::newRow("other parser") << R"([["parser_version", "vg-2.0"]])" << false << false;
    QTest::newRow("parser not text") << R"([["parser_version", 2.1]])" << false << false;
    QTest::newRow("no source hash") << R"([["source_sha256", ""]])" << false << false;
    QTest::newRow("no meta hash") << R"([["meta_sha256", "$remove"]])" << true << false;
    QTest::newRow("empty meta hash") << R"([["meta_sha256", ""]])" << true << false;
    // The hash comparison is case-sensitive, so the upper-case form of the right hash does not
    // match.
    QTest::newRow("upper-case meta hash") << R"([["meta_sha256", "UPPER"]])" << true << false;
    QTest::newRow("hash of another part") << R"([["meta_sha256", "PART2"]])" << true << false;
}

void FoldSpecTest::freshness() {
    QFETCH(QString, patches);
    QFETCH(bool, current);
    QFETCH(bool, currentForModule);
    // The two parts have different thicknesses, so the canonical texts for part 1 and part 2
    // differ, and so do their hashes.
    const QJsonObject module = json(R"({"width_mm": 100, "depth_mm": 60, "height_mm": 40, "thickness_mm": 0.5,
        "parts": [{"index": 1, "thickness_mm": 0.4}, {"index": 2, "thickness_mm": 0.6}]})")
                                   .toObject();
    // The patches are applied after the fixture is built. The "UPPER" and "PART2" placeholders are
    // then swapped for real hashes, which can only be computed from the module.
    QJsonObject doc = foldfx::currentDocumentFor(module, 1);
    doc = foldfx::patchedAll(doc, patches);
    if (doc.value("meta_sha256") == QJsonValue("UPPER"))
        doc.insert("meta_sha256", foldMetaHash(module, 1).toUpper());
    if (doc.value("meta_sha256") == QJsonValue("PART2"))
        doc.insert("meta_sha256", foldMetaHash(module, 2));
    const Fold3dSpec spec = Fold3dSpec::fromJson(doc);
    QCOMPARE(spec.isCurrent(), current);
    QCOMPARE(spec.isCurrentFor(module, 1), currentForModule);
}

void FoldSpecTest::foldMetaNumber_data() {
    QTest::addColumn<QJsonValue>("value");
    QTest::addColumn<QString>("expected");

    // Numbers and numeric text are written with at most six decimals, rounded half away from zero,
    // with trailing zeros dropped and no negative zero. 1/3 gives 0.333333, 1.9999995 carries to 2
    // and -0.0000001 gives 0. Anything else gives an empty string.
    QTest::newRow("integer") << QJsonValue(100) << "100";
    QTest::newRow("integer from text") << json("100") << "100";
    QTest::newRow("real 100.0") << json("100.0") << "100";
    QTest::newRow("half") << json("0.5") << "0.5";
    QTest::newRow("text with blanks") << QJsonValue(" 12.50 ") << "12.5";
    QTest::newRow("one third") << QJsonValue(1.0 / 3.0) << "0.333333";
    QTest::newRow("two thirds") << QJsonValue(2.0 / 3.0) << "0.666667";
    QTest::newRow("tiny negative") << json("-0.0000001") << "0";
    QTest::newRow("negative zero") << QJsonValue(-0.0) << "0";
    QTest::newRow("negative zero text") << QJsonValue("-0.0") << "0";
    QTest::newRow("just above two") << json("2.0000004") << "2";
    QTest::newRow("half at the 7th decimal rounds up") << json("0.0000005") << "0.000001";
    QTest::newRow("negative half rounds away") << json("-0.0000005") << "-0.000001";
    QTest::newRow("half carries") << json("1.9999995") << "2";
    QTest::newRow("negative half carries") << json("-2.9999995") << "-3";
    // Per the row names, ties are decided on the decimal value: 1.0000005 rounds up although its
    // nearest double lies below the half. 0.0078125 is exactly 1/128 and still rounds away from
    // zero, to 0.007813.
    QTest::newRow("half below the nearest double") << json("1.0000005") << "1.000001";
    QTest::newRow("half of 12.3456785") << json("12.3456785") << "12.345679";
    QTest::newRow("just below half") << json("0.00000049") << "0";
    QTest::newRow("exact binary tie") << json("0.0078125") << "0.007813";
    QTest::newRow("negative exact binary tie") << json("-0.0078125") << "-0.007813";
    QTest::newRow("half in text") << QJsonValue("0.1234565") << "0.123457";
    QTest::newRow("exponent") << json("1.5e3") << "1500";
    QTest::newRow("small exponent") << json("2.5e-7") << "0";
    QTest::newRow("small exponent half") << json("5e-7") << "0.000001";
    QTest::newRow("exponent text") << QJsonValue("1e-3") << "0.001";
    QTest::newRow("plus sign text") << QJsonValue("+7") << "7";
    QTest::newRow("negative integer") << QJsonValue(-42) << "-42";
    QTest::newRow("large") << json("123456789.125") << "123456789.125";
    // 9007199254740993 is 2^53 + 1, which no double holds, yet it is written exactly.
    QTest::newRow("big integer") << json("9007199254740993") << "9007199254740993";
    // Text is read only as a decimal number, optionally signed or with an exponent. Hexadecimal,
    // "NaN", a value that overflows (1e400) and blank text give an empty string, as do non-finite
    // doubles.
    QTest::newRow("hexadecimal text") << QJsonValue("0x10") << "";
    QTest::newRow("nan text") << QJsonValue("NaN") << "";
    QTest::newRow("overflowing text") << QJsonValue("1e400") << "";
    QTest::newRow("not a number") << QJsonValue("abc") << "";
    QTest::newRow("blank text") << QJsonValue("   ") << "";
    QTest::newRow("true") << QJsonValue(true) << "";
    QTest::newRow("false") << QJsonValue(false) << "";
    QTest::newRow("null") << QJsonValue() << "";
    QTest::newRow("absent") << QJsonValue(QJsonValue::Undefined) << "";
    QTest::newRow("list") << json("[1]") << "";
    QTest::newRow("infinite") << QJsonValue(std::numeric_limits<double>::infinity()) << "";
    QTest::newRow("nan") << QJsonValue(std::numeric_limits<double>::quiet_NaN()) << "";
}

void FoldSpecTest::foldMetaNumber() {
    QFETCH(QJsonValue, value);
    QFETCH(QString, expected);
    QCOMPARE(::foldMetaNumber(value), expected);
}

void FoldSpecTest::foldMetaText_data() {
    QTest::addColumn<QJsonValue>("value");
    QTest::addColumn<QString>("expected");
    // Text is trimmed and otherwise kept, so " 12.50 " stays "12.50". Numbers use foldMetaNumber's
    // form, null and bools give an empty string, and objects and lists become compact JSON,
    // objects with their keys in sorted order.
    QTest::newRow("text trimmed") << QJsonValue("  mailer box ") << "mailer box";
    QTest::newRow("number") << json("517430") << "517430";
    QTest::newRow("real") << json("12.50") << "12.5";
    QTest::newRow("numeric text stays text") << QJsonValue(" 12.50 ") << "12.50";
    QTest::newRow("null") << QJsonValue() << "";
    QTest::newRow("bool") << QJsonValue(true) << "";
    QTest::newRow("object") << json(R"({"w": 10, "h": 2.5, "a": "x"})") << R"({"a":"x","h":2.5,"w":10})";
    QTest::newRow("list") << json(R"([100, "x"])") << R"([100,"x"])";
}

void FoldSpecTest::foldMetaText() {
    QFETCH(QJsonValue, value);
    QFETCH(QString, expected);
    QCOMPARE(::foldMetaText(value), expected);
}

void FoldSpecTest::foldMetaCanonicalText() {
    // Part 1 has thickness 0 (falls back to the module's), an element that is not an object,
    // and a part without thickness: two commas in a row.
    const QJsonObject module = json(R"({
        "width_mm": "210.50", "depth_mm": 100, "height_mm": 33.3333333, "thickness_mm": 0.45,
        "structure": " tuck end ", "model_ref": 517430, "outside_dims": null, "inside_dims": true,
        "parts": [{"index": 1, "thickness_mm": 0}, 7, {"index": 2}, {"index": 3, "thickness_mm": "0.5"}]
    })")
                                   .toObject();
    // Worked through: "210.50" gives 210.5, and 33.3333333 rounds to 33.333333. Part 1's thickness
    // of 0 falls back to the module's 0.45. parts counts all four elements, and part_t lists one
    // entry per element, empty where there is no object or no thickness, with the text "0.5"
    // written as 0.5.
    QCOMPARE(foldMetaCanonical(module, 1),
             QStringLiteral("velpora.foldmeta/1\nw=210.5\nd=100\nh=33.333333\nt=0.45\nstructure=tuck end\n"
                            "model_ref=517430\noutside=\ninside=\nparts=4\npart_t=0,,,0.5"));
    // section('\n', 4, 4) selects the fifth line, the `t=` line. Part 3's text thickness "0.5" is
    // used as a number.
    QCOMPARE(foldMetaCanonical(module, 3).section('\n', 4, 4), QStringLiteral("t=0.5"));
    // No part with that index, or an index that is no number: the module's thickness.
    QCOMPARE(foldMetaCanonical(module, 9).section('\n', 4, 4), QStringLiteral("t=0.45"));

    // The index 1.7 counts as part 1, giving t=0.4. The index "2" is text and does not count, and
    // the other part 2 has empty-text thickness, so part 2 falls back to 0.5. part_t still lists
    // 0.9 for the text-indexed part.
    const QJsonObject thin =
        json(R"({"thickness_mm": 0.5, "parts": [{"index": 1.7, "thickness_mm": 0.4}, null,
        {"index": "2", "thickness_mm": 0.9}, {"index": 2, "thickness_mm": ""}]})")
            .toObject();
    QCOMPARE(foldMetaCanonical(thin, 1).section('\n', 4, 4), QStringLiteral("t=0.4"));
    QCOMPARE(foldMetaCanonical(thin, 2).section('\n', 4, 4), QStringLiteral("t=0.5"));
    QCOMPARE(foldMetaCanonical(thin, 1).section('\n', 9, 10), QStringLiteral("parts=4\npart_t=0.4,,0.9,"));

    // For an empty module every field is empty, and the parts count is 0.
    const QJsonObject empty;
    QCOMPARE(foldMetaCanonical(empty, 1), QStringLiteral("velpora.foldmeta/1\nw=\nd=\nh=\nt=\nstructure=\n"
                                                         "model_ref=\noutside=\ninside=\nparts=0\npart_t="));
}

void FoldSpecTest::foldMetaHashOfKnownText() {
    // SHA-256 of "velpora.foldmeta/1\nw=120\nd=80\nh=40\nt=0.4\nstructure=mailer\nmodel_ref=A-1\n
    // outside=\ninside=\nparts=1\npart_t=0.4", computed outside this program.
    const QJsonObject module = json(R"({"width_mm": 120.0, "depth_mm": "80", "height_mm": 40,
        "thickness_mm": 0.3, "structure": "mailer", "model_ref": "A-1",
        "parts": [{"index": 1, "thickness_mm": 0.4}]})")
                                   .toObject();
    // Worked through: the width 120.0 gives 120, and the depth "80" gives 80. Part 1's thickness
    // 0.4 replaces the module's 0.3. Absent outside and inside dims give empty lines. The expected
    // value is the lower-case hex SHA-256 of that text.
    QCOMPARE(foldMetaHash(module, 1),
             QStringLiteral("b2b97f4277f41b956e80384d02d7c25e86006f27d87dbb5a8e550759afb6c582"));
}

// Starts the tests with a QCoreApplication and no GUI. The moc include is needed because the
// Q_OBJECT class is declared in this .cpp file.
QTEST_GUILESS_MAIN(FoldSpecTest)
#include "fold3d_spec_test.moc"
