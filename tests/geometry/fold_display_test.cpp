// The module display decision, its module predicates, fold overrides, legacy profiles and the
// front of a folded model.

#include "geometry/fold_display.h"

#include "fold_fixtures.h"
#include "geometry/fold3d_kinematics.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

#include <cmath>

using foldfx::json;

// Registers std::optional<QString> with Qt's meta-type system so the type can be held in a
// QVariant; the data columns below still carry plain strings and are turned into optionals through
// opt.
Q_DECLARE_METATYPE(std::optional<QString>)

namespace {

// Used only for the expected yaw values, which come in quarter turns: 0, kPi / 2, kPi and 3 * kPi
// / 2.
constexpr double kPi = 3.14159265358979323846;

// The tables write "-" for an absent value. Any other text, such as "review", becomes an engaged
// optional, so a row cannot express an engaged empty status.
std::optional<QString> opt(const QString& text) {
    return text == QLatin1String("-") ? std::nullopt : std::optional<QString>(text);
}

// A module record from JSON text. A "fold_spec" of {"$current": {...}} becomes the box
// specification marked current for this module and its page, with the given top-level members
// and a "patches" list applied.
QJsonObject moduleOf(const QString& text) {
    // The row text is parsed by the fixture helper json and treated as an object; any top-level
    // members other than fold_spec pass through untouched.
    QJsonObject module = json(text.toUtf8().constData()).toObject();
    const QJsonObject spec = module.value("fold_spec").toObject();
    // Only a spec written with the $current marker is rebuilt. Any other fold_spec, such as
    // {"schema": "x"} in the "spec that does not parse" row, stays exactly as written.
    if (spec.contains("$current")) {
        const QJsonObject changes = spec.value("$current").toObject();
        // The page defaults to 1 when fold_spec_page is absent. A JSON number is read as a double
        // and truncated, so 2 gives page 2.
        const qint64 page =
            module.contains("fold_spec_page") ? qint64(module.value("fold_spec_page").toDouble()) : 1;
        // The fixture builds the base box document that counts as current for this module and
        // page; the members and patches below are applied on top of it.
        QJsonObject doc = foldfx::currentDocumentFor(module, page);
        for (auto it = changes.begin(); it != changes.end(); ++it) {
            // The patches key holds instructions rather than a spec member, so it is skipped here
            // and applied separately below.
            if (it.key() != "patches")
                doc.insert(it.key(), it.value());
        }
        // Patches run after the top-level members are inserted, so a patch path sees the merged
        // document. The array is serialised back to JSON text because patchedAll takes its patch
        // list as text.
        if (changes.contains("patches"))
            doc = foldfx::patchedAll(
                doc, QString::fromUtf8(QJsonDocument(changes.value("patches").toArray()).toJson()));
        module.insert("fold_spec", doc);
    }
    return module;
}

// The fixture box parses to 8 panels, 2 roots and 6 hinges, as drawingSignatureOfTheBox checks.
// The last two tests use it as a spec with a known drawing.
Fold3dSpec boxSpec() {
    return Fold3dSpec::fromJson(foldfx::boxDocument());
}

// Two root panels: the back one around (0, 0) and the front one around (fx, fz), flat.
Fold3dSpec frontBackSpec(double fx, double fz, const char* frontRole, const char* backRole,
                         const char* quaternion) {
    // Returns a 2 by 2 square centred on (cx, cz), with corners listed in the order (-1,-1),
    // (+1,-1), (+1,+1), (-1,+1).
    const auto square = [](double cx, double cz) {
        return QJsonArray{QJsonArray{cx - 1, cz - 1}, QJsonArray{cx + 1, cz - 1}, QJsonArray{cx + 1, cz + 1},
                          QJsonArray{cx - 1, cz + 1}};
    };
    // Besides the back panel at the origin and the front at (fx, fz), a third "side" panel always
    // sits at (0, 30). It moves the mean of all panels, which the "back only" row depends on. The
    // quaternion text is parsed as given, so each row chooses the model's pose.
    QJsonObject doc{
        {"schema", "velpora.fold3d/1"},
        {"status", "auto"},
        {"stage_count", 0},
        {"orientation", QJsonObject{{"quaternion", json(quaternion)}}},
        {"panels", QJsonArray{QJsonObject{{"id", "b"}, {"role", backRole}, {"outline", square(0, 0)}},
                              QJsonObject{{"id", "f"}, {"role", frontRole}, {"outline", square(fx, fz)}},
                              QJsonObject{{"id", "x"}, {"role", "side"}, {"outline", square(0, 30)}}}}};
    return Fold3dSpec::fromJson(doc);
}

LegacyProfilesData testTable() {
    return LegacyProfilesData::fromJson(json(R"({
      "schema": "velpora.fold-legacy-profiles/1",
      "tolerance": {"area_rel": 0.002, "area_abs_mm2": 2, "length_mm": 0.3},
      "profiles": [
        {"id": "box-retired", "model_refs": ["M2", 77], "signature": {"coarse": "c0ffee"},
         "drawing": {"panels": 8, "roots": 2, "hinges": 6, "areas": [6000, 5600, 4000, 4000, 2400, 2400, 800, 800],
                     "hinge_lengths": [100, 100, 60, 60, 40, 40]}, "retired": "2026-01-05: replaced"},
        {"id": "box-other", "model_refs": ["M1"], "signature": {"coarse": "beef"},
         "drawing": {"panels": 8, "roots": 2, "hinges": 6, "areas": [6000, 5600, 4000, 4000, 2400, 2400, 800, 800],
                     "hinge_lengths": [100, 100, 60, 60, 40, 40]}, "retired": null},
        {"id": "box-live", "model_refs": ["M1", "M2"], "signature": {"coarse": "c0ffee"},
         "drawing": {"panels": 8.9, "roots": 2, "hinges": 6, "areas": [6011, 5601, 3999, 4000, 2401, 2400, 801.5, 799],
                     "hinge_lengths": [100.2, 100, 60, 59.8, 40, 40]}, "retired": null}
      ]})")
                                            .toObject());
}

} // namespace

// Each slot ending in _data fills a table, and QTest then runs the slot of the same name once per
// row of that table, reading the row back with QFETCH.
class FoldDisplayTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void decisionTable_data();
    void decisionTable();
    void decisionToJson();
    void moduleDecision_data();
    void moduleDecision();
    void modulePredicates();
    void overridesOfAPage();
    void honoursOverrides_data();
    void honoursOverrides();
    void drawingSignatureOfTheBox();
    void signatureTolerance_data();
    void signatureTolerance();
    void legacyMatching();
    void builtInProfilesAreAllRetired();
    void frontYaw_data();
    void frontYaw();
};

// Flags are the names of the true booleans of the input; "-" is none.
void FoldDisplayTest::decisionTable_data() {
    // In the three text columns and the expected status, "-" means absent. The flags column lists
    // the names of the booleans to set.
    QTest::addColumn<QString>("flags");
    QTest::addColumn<QString>("foldStatus");
    QTest::addColumn<QString>("specStatus");
    QTest::addColumn<QString>("source");
    QTest::addColumn<bool>("solid");
    QTest::addColumn<QString>("status");

    // The row names and strings are const char*, which QTest streams into the QString columns as
    // UTF-8 text.
    const auto row = [](const char* name, const char* flags, const char* fold, const char* spec,
                        const char* source, bool solid, const char* status) {
        QTest::newRow(name) << flags << fold << spec << source << solid << status;
    };
    // The numbers in the row names give the rule each row exercises. Rows that mix flags from
    // several rules show which rule wins. Here the editor rule applies despite multiPart and a
    // legacy fold status, and editorUnverified makes it non-solid with a review status.
    row("1 unverified editor", "hasEditorDocument editorUnverified hasFoldData multiPart specApproved",
        "legacy", "auto", "editor", false, "review");
    row("2 editor", "hasEditorDocument hasFoldData retiredLegacy", "parametric", "auto", "editor", true, "-");
    // editorUnverified on its own changes nothing: with an auto spec the result is the ordinary
    // auto spec of rule 8.
    row("unverified without editor is ignored", "editorUnverified hasFoldData", "-", "auto", "spec", true,
        "auto");
    row("3 retired legacy", "retiredLegacy hasFoldData", "legacy", "auto", "legacy-path", false, "review");
    row("3 retired parametric", "retiredLegacy", "parametric", "-", "legacy-path", false, "review");
    row("4 legacy", "hasFoldData multiPart", "legacy", "-", "legacy-path", true, "legacy");
    // An empty flag list still reaches the legacy path: a legacy or parametric fold status is
    // enough, even without hasFoldData.
    row("4 parametric", "", "parametric", "-", "legacy-path", true, "legacy");
    // A retired legacy profile with an approved fold status does not take the legacy path. It
    // falls through to the render document, but still in review.
    row("retired without legacy status", "retiredLegacy hasFoldData hasRenderDocument", "approved", "-",
        "document", false, "review");
    row("5 no fold data", "multiPart specApproved", "-", "auto", "today", true, "-");
    row("6 multi-part", "hasFoldData multiPart specApproved", "approved", "auto", "multi-part", false,
        "review");
    row("7 approved review spec", "hasFoldData specApproved", "-", "review", "spec", true, "approved");
    // Approval outranks both a blocked spec and the presence of overrides, giving a solid
    // "approved" result.
    row("7 approved blocked spec", "hasFoldData specApproved hasOverrides", "blocked", "blocked", "spec",
        true, "approved");
    // Approval needs a spec status to act on. Without one, the row falls to "none" in review.
    row("approval without a spec", "hasFoldData specApproved", "-", "-", "none", false, "review");
    row("8 auto", "hasFoldData hasOverrides", "-", "auto", "spec", true, "auto");
    row("9 legacy profile", "hasFoldData hasLegacyProfile legacyDocument", "-", "review", "legacy-profile",
        true, "legacy");
    // With overrides present, the legacy profile is passed over and the review spec is used
    // instead.
    row("9 not with overrides", "hasFoldData hasLegacyProfile legacyDocument hasOverrides", "-", "review",
        "spec", false, "review");
    row("9 not without its document", "hasFoldData hasLegacyProfile", "-", "blocked", "spec", false,
        "blocked");
    row("10 document blocked", "hasFoldData hasRenderDocument", "blocked", "-", "document", false, "blocked");
    row("10 document review", "hasFoldData hasRenderDocument", "approved", "-", "document", false, "review");
    row("10 none blocked", "hasFoldData", "blocked", "-", "none", false, "blocked");
    // A legacy profile with its document still needs a spec status. Without one, the result is
    // "none" in review.
    row("10 none without status", "hasFoldData hasLegacyProfile legacyDocument", "-", "-", "none", false,
        "review");
    // A spec status outranks a render document. An unapproved spec keeps its own status, blocked
    // or review, and is never solid.
    row("11 blocked spec", "hasFoldData hasRenderDocument", "blocked", "blocked", "spec", false, "blocked");
    row("11 review spec", "hasFoldData", "blocked", "review", "spec", false, "review");
}

void FoldDisplayTest::decisionTable() {
    QFETCH(QString, flags);
    QFETCH(QString, foldStatus);
    QFETCH(QString, specStatus);
    QFETCH(QString, source);
    QFETCH(bool, solid);
    QFETCH(QString, status);

    // SkipEmptyParts makes the empty flags string give an empty list, so that row sets every
    // boolean to false.
    const QStringList on = flags.split(' ', Qt::SkipEmptyParts);
    DisplayInput in;
    // Each boolean is true only if its exact name appears in the list; a misspelt flag silently
    // leaves the field false.
    in.hasEditorDocument = on.contains("hasEditorDocument");
    in.hasFoldData = on.contains("hasFoldData");
    in.multiPart = on.contains("multiPart");
    in.specApproved = on.contains("specApproved");
    in.hasOverrides = on.contains("hasOverrides");
    in.editorUnverified = on.contains("editorUnverified");
    in.retiredLegacy = on.contains("retiredLegacy");
    in.hasLegacyProfile = on.contains("hasLegacyProfile");
    in.legacyDocument = on.contains("legacyDocument");
    in.hasRenderDocument = on.contains("hasRenderDocument");
    in.foldStatus = opt(foldStatus);
    in.specStatus = opt(specStatus);
    const DisplayDecision d = decideFoldDisplay(in);
    QCOMPARE(d.source, source);
    QCOMPARE(d.solid, solid);
    // The status is compared as an optional, so a "-" in the table requires the decision to carry
    // no status at all.
    QCOMPARE(d.status, opt(status));
}

void FoldDisplayTest::decisionToJson() {
    // A default-constructed input is expected to produce today, solid, with a JSON null status. An
    // absent status is written as null rather than being left out.
    QCOMPARE(decideFoldDisplay(DisplayInput{}).toJson(),
             json(R"({"source": "today", "solid": true, "status": null})").toObject());
    // Braced initialisation fills source, solid and status in that order.
    QCOMPARE((DisplayDecision{"spec", false, QStringLiteral("blocked")}).toJson(),
             json(R"({"source": "spec", "solid": false, "status": "blocked"})").toObject());
}

void FoldDisplayTest::moduleDecision_data() {
    QTest::addColumn<QString>("module");
    QTest::addColumn<bool>("outdated");
    QTest::addColumn<QString>("source");
    QTest::addColumn<bool>("solid");
    QTest::addColumn<QString>("status");

    const auto row = [](const char* name, const char* module, bool outdated, const char* source, bool solid,
                        const char* status) {
        QTest::newRow(name) << QString::fromUtf8(module) << outdated << source << solid << status;
    };
    // Dimensions shared by every module row; the lambda below puts them first in each object.
    const char* dims = R"("width_mm": 100, "depth_mm": 60, "height_mm": 40, "thickness_mm": 0.5)";
    // Wraps a row's members into a full object. It closes the object only when the text opens more
    // braces than it closes. For example, ("fold_status": "legacy") has one '{' and no '}', so one
    // is appended, while texts that already end in "}" stay balanced.
    const auto with = [&](const char* rest) {
        // The list is static and keeps every built text, so the pointer returned stays valid after
        // the lambda returns. Returning constData of a local QByteArray would leave it dangling.
        static QList<QByteArray> keep; // rows keep pointers to their text
        QByteArray text = QByteArray("{") + dims + ", " + rest;
        if (text.count('{') > text.count('}'))
            text += "}";
        keep.append(text);
        return keep.back().constData();
    };

    // A seed whose approved hash is empty counts as unverified. The editor still wins over the
    // approved fold status and the auto spec, but the result is non-solid and in review.
    row("editor with empty approval hash",
        with(R"("editor_document": {"foldSeed": {"approved": {"hash": ""}}}, "fold_status": "approved",
                "fold_spec": {"$current": {"status": "auto"}})"),
        false, "editor", false, "review");
    // With a hash present, the editor outranks both the legacy status and a model reference that
    // appears in the built-in retired table.
    row("editor with approval hash", with(R"("editor_document": {"foldSeed": {"approved": {"hash": "ab12"}}},
        "fold_status": "legacy", "model_ref": "517430")"),
        false, "editor", true, "-");
    // A document without foldSeed is not treated as unverified, so the editor is used solid with
    // no status.
    row("editor without seed", with(R"("editor_document": {"panels": []}, "fold_status": "blocked")"), false,
        "editor", true, "-");
    // The model reference names a built-in retired profile. It is matched whether given as text
    // here or as a number in the next row, and sends the module down the legacy path in review.
    row("parametric of a retired model", with(R"("fold_status": "parametric", "model_ref": "517430")"), false,
        "legacy-path", false, "review");
    row("parametric of a retired model number", with(R"("fold_status": "parametric", "model_ref": 517430)"),
        false, "legacy-path", false, "review");
    row("legacy of another model", with(R"("fold_status": "legacy", "model_ref": "999",
        "render_document": {"foldProfile": "custom"})"),
        false, "legacy-path", true, "legacy");
    // A retired profile can also be found through the foldProfile id of the render document. The
    // next row shows that the manual document is consulted when render_document is null.
    row("legacy with a retired profile document", with(R"("fold_status": "legacy", "model_ref": "999",
        "render_document": {"foldProfile": "dispenser-352806"})"),
        false, "legacy-path", false, "review");
    row("legacy with a retired manual document", with(R"("fold_status": "legacy",
        "render_document": null, "manual_document": {"foldProfile": "cake-handle-40962215"})"),
        false, "legacy-path", false, "review");
    // Being outdated has no effect on a legacy module without a dieline.
    row("legacy while outdated on a non-dieline module", with(R"("fold_status": "legacy")"), true,
        "legacy-path", true, "legacy");
    // fold_mode "off" gives "today", even with a drawing and a render document.
    row("today", with(R"("fold_mode": "off", "parts": [{"svg_url": "a.svg"}], "render_document": {}})"),
        false, "today", true, "-");
    // An outdated module with a dieline keeps "today" but loses solidity and goes to review.
    row("today while outdated on a dieline module", with(R"("parts": [{"svg_url": "a.svg"}]})"), true,
        "today", false, "review");
    // With fold mode on and a drawing but no fold payload, the result is "none" in review.
    row("fold mode on with a drawing", with(R"("fold_mode": "on", "parts": [{"svg_url": "a.svg"}]})"), false,
        "none", false, "review");
    // In shadow mode, a part flagged as excluded from the assembly still makes the module a
    // dieline module, so the render document is used.
    row("fold mode shadow, excluded drawing still counts", with(R"("fold_mode": "shadow",
        "parts": [{"svg_url": "a.svg", "fold_excluded_from_assembly": true}], "render_document": {}})"),
        false, "document", false, "review");
    // Neither an empty drawing address nor a non-object part counts as a drawing, so fold mode on
    // changes nothing and the result stays "today".
    row("fold mode on, empty drawing address", with(R"("fold_mode": "on", "parts": [{"svg_url": ""}, 5]})"),
        false, "today", true, "-");
    row("multi-part",
        with(R"("fold_status": "approved", "parts": [{"svg_url": "a.svg"}, {"svg_url": "b.svg"}],
        "fold_spec": {"$current": {"status": "auto"}}})"),
        false, "multi-part", false, "review");
    // The excluded part leaves only one assembly dieline, so this is not multi-part. With no
    // usable spec the result is "none".
    row("one part excluded is not multi-part", with(R"("fold_status": "approved",
        "parts": [{"svg_url": "a.svg"}, {"svg_url": "b.svg", "fold_excluded_from_assembly": true}]})"),
        false, "none", false, "review");
    // A spec whose solver version or meta hash differs from the current one is not used. The
    // blocked fold status then carries over to the document or to "none".
    row("stale spec, blocked, with document", with(R"("fold_status": "blocked", "render_document": {},
        "fold_spec": {"$current": {"solver_version": "fold-roles-0.35.0", "status": "auto"}}})"),
        false, "document", false, "blocked");
    row("stale spec, blocked, no document", with(R"("fold_status": "blocked",
        "fold_spec": {"$current": {"meta_sha256": "0000", "status": "auto"}}})"),
        false, "none", false, "blocked");
    row("spec that does not parse", with(R"("fold_status": "review", "fold_spec": {"schema": "x"}})"), false,
        "none", false, "review");
    row("review spec approved", with(R"("fold_spec_approved": true, "fold_status": "review",
        "fold_spec": {"$current": {"status": "review"}}})"),
        false, "spec", true, "approved");
    // An explicit false approval beats an approved fold status. In the next row, a non-boolean
    // "yes" is ignored and the approved fold status supplies the approval.
    row("review spec not approved", with(R"("fold_spec_approved": false, "fold_status": "approved",
        "fold_spec": {"$current": {"status": "review"}}})"),
        false, "spec", false, "review");
    row("approval from the fold status", with(R"("fold_status": "approved", "fold_spec_approved": "yes",
        "fold_spec": {"$current": {"status": "review"}}})"),
        false, "spec", true, "approved");
    row("auto spec", with(R"("fold_spec": {"$current": {"status": "auto"}}})"), false, "spec", true, "auto");
    // An outdated dieline module, whether it has a drawn part or a dieline source type, turns an
    // auto spec into a non-solid review.
    row("auto spec while outdated", with(R"("parts": [{"svg_url": "a.svg"}],
        "fold_spec": {"$current": {"status": "auto"}}})"),
        true, "spec", false, "review");
    row("auto spec of a dieline source while outdated", with(R"("source_type": "dieline",
        "fold_spec": {"$current": {"status": "auto"}}})"),
        true, "spec", false, "review");
    // A catalog source is not a dieline module, so being outdated leaves the auto spec solid.
    row("auto spec of another module while outdated", with(R"("source_type": "catalog",
        "fold_spec": {"$current": {"status": "auto"}}})"),
        true, "spec", true, "auto");
    row("blocked spec", with(R"("fold_spec": {"$current": {"status": "blocked"}}})"), false, "spec", false,
        "blocked");
    // The patch gives the front wall the hinge key k-front. The override of 90.005 is within 0.01
    // of the spec's 90 degrees and is honoured. At 90.02, in the next row, the spec is rejected
    // and the result falls to "none".
    row("override honoured at 90.005", with(R"("fold_spec_approved": true,
        "fold_overrides": [{"hinge_key": "k-front", "angle_deg": 90.005}],
        "fold_spec": {"$current": {"status": "review", "patches": [["panels/1/hinge_key", "k-front"]]}}})"),
        false, "spec", true, "approved");
    row("override broken at 90.02", with(R"("fold_spec_approved": true,
        "fold_overrides": [{"hinge_key": "k-front", "angle_deg": 90.02}],
        "fold_spec": {"$current": {"status": "review", "patches": [["panels/1/hinge_key", "k-front"]]}}})"),
        false, "none", false, "review");
    // An override without part_index applies only to page 1. On page 2 the angle of 10 is not
    // checked, and the spec stays approved. This row also uses the {"items": [...]} form.
    row("override of another page", with(R"("fold_spec_page": 2, "fold_spec_approved": true,
        "fold_overrides": {"items": [{"hinge_key": "k-front", "angle_deg": 10}]},
        "fold_spec": {"$current": {"status": "review", "patches": [["panels/1/hinge_key", "k-front"]]}}})"),
        false, "spec", true, "approved");
}

void FoldDisplayTest::moduleDecision() {
    QFETCH(QString, module);
    QFETCH(bool, outdated);
    QFETCH(QString, source);
    QFETCH(bool, solid);
    QFETCH(QString, status);
    // moduleOf first expands the $current marker, so the decision sees a full current spec.
    const ModuleDisplay d = decideModuleDisplay(moduleOf(module), outdated);
    QCOMPARE(d.decision.source, source);
    QCOMPARE(d.decision.solid, solid);
    QCOMPARE(d.decision.status, opt(status));
}

void FoldDisplayTest::modulePredicates() {
    // Only a boolean true excludes a part: the string "true" leaves it an assembly dieline, and a
    // non-string svg_url is not a dieline.
    QVERIFY(
        isAssemblyDieline(json(R"({"svg_url": "a.svg", "fold_excluded_from_assembly": "true"})").toObject()));
    QVERIFY(
        !isAssemblyDieline(json(R"({"svg_url": "a.svg", "fold_excluded_from_assembly": true})").toObject()));
    QVERIFY(!isAssemblyDieline(json(R"({"svg_url": ["a.svg"]})").toObject()));
    // The result is the array index of the first entry that is a dieline. The number 3 is not an
    // object and the empty address does not count, so b.svg at index 2 is returned. A null or
    // object value gives -1.
    QCOMPARE(dielinePosition(json(R"([3, {"svg_url": ""}, {"svg_url": "b.svg"}, {"svg_url": "c.svg"}])")), 2);
    QCOMPARE(dielinePosition(QJsonValue()), -1);
    QCOMPARE(dielinePosition(json(R"({"svg_url": "a.svg"})")), -1);
    // A dieline source type is enough on its own. A model source whose only part has an empty
    // address is not a dieline module.
    QVERIFY(isDielineModule(json(R"({"source_type": "dieline"})").toObject()));
    QVERIFY(!isDielineModule(json(R"({"source_type": "model", "parts": [{"svg_url": ""}]})").toObject()));
    // Fold data counts as present when fold_status is a string, even empty, or fold_spec is
    // non-null, even 0. A null spec with a numeric status counts as absent.
    QVERIFY(payloadHasFoldData(json(R"({"fold_status": ""})").toObject()));
    QVERIFY(payloadHasFoldData(json(R"({"fold_spec": 0})").toObject()));
    QVERIFY(!payloadHasFoldData(json(R"({"fold_spec": null, "fold_status": 3})").toObject()));
    // Only an object with a non-null foldSeed can be unverified. The seed is verified only when
    // approved.hash is a non-empty string, so a missing or numeric hash counts as unverified.
    QVERIFY(!editorDrawingUnverified(QJsonValue("doc")));
    QVERIFY(!editorDrawingUnverified(json(R"({"foldSeed": null})")));
    QVERIFY(editorDrawingUnverified(json(R"({"foldSeed": {}})")));
    QVERIFY(editorDrawingUnverified(json(R"({"foldSeed": {"approved": {"hash": 5}}})")));
    QVERIFY(!editorDrawingUnverified(json(R"({"foldSeed": {"approved": {"hash": "x"}}})")));
}

void FoldDisplayTest::overridesOfAPage() {
    // Item 7 is not an object and is dropped. Item 3's part_index is the string "1", so it matches
    // neither page. Item 2's 2.9 is truncated to page 2. Items without a part_index, or with a
    // null one, fall to page 1.
    const QJsonObject module = json(R"({"fold_overrides": {"items": [
        {"id": 1}, 7, {"id": 2, "part_index": 2.9}, {"id": 3, "part_index": "1"}, {"id": 4, "part_index": null},
        {"id": 5, "part_index": 1}]}})")
                                   .toObject();
    const auto ids = [](const QList<QJsonObject>& list) {
        QList<int> out;
        for (const QJsonObject& o : list)
            out.append(o.value("id").toInt());
        return out;
    };
    QCOMPARE(ids(moduleOverridesOf(module, 1)), (QList<int>{1, 4, 5}));
    QCOMPARE(ids(moduleOverridesOf(module, 2)), (QList<int>{2}));
    // A bare array is accepted as the override list. An items member that is not an array, or a
    // string in place of the list, yields nothing.
    QCOMPARE(ids(moduleOverridesOf(json(R"({"fold_overrides": [{"id": 9}]})").toObject(), 1)),
             (QList<int>{9}));
    QVERIFY(moduleOverridesOf(json(R"({"fold_overrides": {"items": {"id": 9}}})").toObject(), 1).isEmpty());
    QVERIFY(moduleOverridesOf(json(R"({"fold_overrides": "x"})").toObject(), 1).isEmpty());
}

void FoldDisplayTest::honoursOverrides_data() {
    QTest::addColumn<QString>("overrides");
    QTest::addColumn<bool>("honoured");
    // The spec's front wall carries hinge_key "kf", hinge_geom_key "gf" and role_path "base/front" at 90
    // degrees; the back wall role_path "base/back"; the base (a root) hinge_key "kb".
    QTest::newRow("none") << "[]" << true;
    // Overrides are matched to panels by key, and their angle must be within 0.01 degrees of that
    // panel's fold angle. 90.005 passes, while 90.02 in the next row does not.
    QTest::newRow("hinge key within 0.01") << R"([{"hinge_key": "kf", "angle_deg": 90.005}])" << true;
    QTest::newRow("hinge key off") << R"([{"hinge_key": "kf", "angle_deg": 90.02}])" << false;
    QTest::newRow("geometry key off") << R"([{"geom_key": "gf", "angle_deg": 45}])" << false;
    // geom_key is compared only with hinge_geom_key. Given "kf", it matches no panel, and an
    // unmatched override is ignored.
    QTest::newRow("geometry key is not the hinge key") << R"([{"geom_key": "kf", "angle_deg": 45}])" << true;
    QTest::newRow("role path off") << R"([{"role_path": "base/back", "angle_deg": 0}])" << false;
    // When the hinge key matches, the role path is not consulted, so the front wall's 90 degrees
    // is checked and holds.
    QTest::newRow("key match wins over role path")
        << R"([{"hinge_key": "kf", "role_path": "base/back", "angle_deg": 90}])" << true;
    // When no key matches, the role path is used instead. The back wall is then checked against 1
    // degree, which fails.
    QTest::newRow("role path when the key matches nothing")
        << R"([{"hinge_key": "zz", "role_path": "base/back", "angle_deg": 1}])" << false;
    // Root panels take no part in matching, so an override on the base's key is ignored.
    QTest::newRow("roots are not matched") << R"([{"hinge_key": "kb", "angle_deg": 1}])" << true;
    QTest::newRow("text angle ignored") << R"([{"hinge_key": "kf", "angle_deg": "45"}])" << true;
    QTest::newRow("unmatched ignored") << R"([{"hinge_key": "nope", "angle_deg": 45}])" << true;
    // Every matched override must hold; the first one agrees, but the second misses by a degree.
    QTest::newRow("second override off")
        << R"([{"hinge_key": "kf", "angle_deg": 90}, {"geom_key": "gf", "angle_deg": 91}])" << false;
}

void FoldDisplayTest::honoursOverrides() {
    QFETCH(QString, overrides);
    QFETCH(bool, honoured);
    // Panel 0 is the root base, panel 1 the front wall and panel 2 the back wall. The patches
    // attach the keys and role paths that the rows refer to.
    const QJsonObject doc = foldfx::patchedAll(foldfx::boxDocument(), R"([
        ["panels/1/hinge_key", "kf"], ["panels/1/hinge_geom_key", "gf"], ["panels/1/role_path", "base/front"],
        ["panels/2/role_path", "base/back"], ["panels/0/hinge_key", "kb"]])");
    QList<QJsonObject> list;
    // Each array element is converted with toObject, so any element that is not an object enters
    // the list as an empty object.
    for (const QJsonValue& v : json(overrides.toUtf8().constData()).toArray())
        list.append(v.toObject());
    QCOMPARE(::honoursOverrides(Fold3dSpec::fromJson(doc), list), honoured);
}

void FoldDisplayTest::drawingSignatureOfTheBox() {
    const DrawingSignature s = drawingSignature(boxSpec());
    QCOMPARE(s.panels, 8);
    QCOMPARE(s.roots, 2);
    QCOMPARE(s.hinges, 6);
    // Areas and hinge lengths are listed from largest to smallest, and the counts match the box's
    // panels and hinges.
    QCOMPARE(s.areas, (QList<double>{6000, 5600, 4000, 4000, 2400, 2400, 800, 800}));
    QCOMPARE(s.hingeLengths, (QList<double>{100, 100, 60, 60, 40, 40}));
    QCOMPARE(shoelaceArea({}), 0.0);
    // The vertices run clockwise, yet the area is 3, half of 2 times 3, so the result is the
    // absolute value of the signed area.
    QCOMPARE(shoelaceArea({{0, 0}, {0, 3}, {2, 0}}), 3.0); // either winding
    // Rounded to three decimals, halves away from zero.
    const QJsonObject tiny = foldfx::patched(foldfx::boxDocument(), "panels/7/outline",
                                             json("[[0, 0], [0.001, 0], [0.001, 1.0005]]"));
    const QJsonObject tiny2 = foldfx::patched(tiny, "panels/7/holes", QJsonValue(QJsonValue::Undefined));
    QCOMPARE(drawingSignature(Fold3dSpec::fromJson(tiny2)).areas.back(), 0.001);
}

void FoldDisplayTest::signatureTolerance_data() {
    QTest::addColumn<QString>("a");
    QTest::addColumn<QString>("b");
    QTest::addColumn<bool>("matches");
    const char* base =
        R"({"panels": 2, "roots": 1, "hinges": 1, "areas": [60000, 1000], "hinge_lengths": [100]})";
    // The rows show how the tolerances apply. On 60000, a difference of 110 passes and 130 fails,
    // which fits 0.002 times 60000, or 120. On 1000, 2 passes and 2.1 fails. On a hinge, 0.3
    // passes and 0.31 fails.
    QTest::newRow("same") << base << base << true;
    QTest::newRow("large area within relative")
        << base << R"({"panels": 2, "roots": 1, "hinges": 1, "areas": [60110, 1000], "hinge_lengths": [100]})"
        << true;
    QTest::newRow("large area beyond relative")
        << base << R"({"panels": 2, "roots": 1, "hinges": 1, "areas": [60130, 1000], "hinge_lengths": [100]})"
        << false;
    QTest::newRow("small area within absolute")
        << base << R"({"panels": 2, "roots": 1, "hinges": 1, "areas": [60000, 1002], "hinge_lengths": [100]})"
        << true;
    QTest::newRow("small area beyond absolute")
        << base
        << R"({"panels": 2, "roots": 1, "hinges": 1, "areas": [60000, 1002.1], "hinge_lengths": [100]})"
        << false;
    QTest::newRow("hinge within")
        << base
        << R"({"panels": 2, "roots": 1, "hinges": 1, "areas": [60000, 1000], "hinge_lengths": [100.3]})"
        << true;
    QTest::newRow("hinge beyond")
        << base
        << R"({"panels": 2, "roots": 1, "hinges": 1, "areas": [60000, 1000], "hinge_lengths": [100.31]})"
        << false;
    // The panel, root and hinge counts must match exactly, as must the lengths of the two lists.
    QTest::newRow("other roots")
        << base << R"({"panels": 2, "roots": 2, "hinges": 1, "areas": [60000, 1000], "hinge_lengths": [100]})"
        << false;
    QTest::newRow("area lists differ in length")
        << base << R"({"panels": 2, "roots": 1, "hinges": 1, "areas": [60000], "hinge_lengths": [100]})"
        << false;
}

void FoldDisplayTest::signatureTolerance() {
    QFETCH(QString, a);
    QFETCH(QString, b);
    QFETCH(bool, matches);
    // The table is used only for its three tolerance values.
    const LegacyProfilesData table = testTable();
    QCOMPARE(drawingSignatureMatches(DrawingSignature::fromJson(json(a.toUtf8().constData()).toObject()),
                                     DrawingSignature::fromJson(json(b.toUtf8().constData()).toObject()),
                                     table),
             matches);
}

void FoldDisplayTest::legacyMatching() {
    const LegacyProfilesData table = testTable();
    QCOMPARE(table.profiles.size(), 3);
    // A numeric model reference such as 77 is read back as the text "77".
    QCOMPARE(table.profiles[0].modelRefs, (QStringList{"M2", "77"}));
    QCOMPARE(table.profiles[2].drawing.panels, 8);

    // Patches the top-level signature of the box. The spec is wrapped in an optional because the
    // matchers also accept no spec at all.
    const auto specWithCoarse = [](const QJsonValue& signature) {
        return std::optional<Fold3dSpec>(
            Fold3dSpec::fromJson(foldfx::patched(foldfx::boxDocument(), "signature", signature)));
    };
    const std::optional<Fold3dSpec> spec = specWithCoarse(json(R"({"coarse": "c0ffee"})"));
    const auto idOf = [](const std::optional<LegacyProfileEntry>& e) {
        return e ? e->id : QStringLiteral("-");
    };

    // "box-other" names M1 first but its fingerprint differs; "box-live" matches within tolerance.
    QCOMPARE(idOf(matchLegacyDrawing(spec, QJsonValue(" M1 "), table)), QStringLiteral("box-live"));
    QCOMPARE(idOf(legacyProfileFor(spec, QJsonValue("M1"), table)), QStringLiteral("box-live"));
    // M2: the retired profile comes first in the table and is found, but is never used.
    QCOMPARE(idOf(matchLegacyDrawing(spec, QJsonValue("M2"), table)), QStringLiteral("box-retired"));
    QCOMPARE(idOf(legacyProfileFor(spec, QJsonValue("M2"), table)), QStringLiteral("-"));
    // A numeric reference matches the same profile as its text form.
    QCOMPARE(idOf(matchLegacyDrawing(spec, QJsonValue(77), table)), QStringLiteral("box-retired"));
    QCOMPARE(idOf(matchLegacyDrawing(spec, QJsonValue("M3"), table)), QStringLiteral("-"));
    // A blank reference, a null reference or a missing spec each gives no match.
    QCOMPARE(idOf(matchLegacyDrawing(spec, QJsonValue("  "), table)), QStringLiteral("-"));
    QCOMPARE(idOf(matchLegacyDrawing(spec, QJsonValue(), table)), QStringLiteral("-"));
    QCOMPARE(idOf(matchLegacyDrawing(std::nullopt, QJsonValue("M1"), table)), QStringLiteral("-"));
    QCOMPARE(idOf(matchLegacyDrawing(specWithCoarse(json(R"({"coarse": "beef"})")), QJsonValue("M1"), table)),
             QStringLiteral("box-other")); // the first candidate whose fingerprint and drawing match
    // A signature that is a plain string has no coarse member, so no profile matches.
    QCOMPARE(idOf(matchLegacyDrawing(specWithCoarse(QJsonValue("c0ffee")), QJsonValue("M1"), table)),
             QStringLiteral("-"));
    // A drawing that differs beyond the tolerance.
    const std::optional<Fold3dSpec> wider(Fold3dSpec::fromJson(foldfx::patchedAll(
        foldfx::boxDocument(),
        R"([["signature", {"coarse": "c0ffee"}], ["panels/1/hinge", [[0, 60], [101, 60]]]])")));
    QCOMPARE(idOf(matchLegacyDrawing(wider, QJsonValue("M1"), table)), QStringLiteral("-"));

    // A retired profile is found by model reference or by profile id. The live profile is not
    // retired, and an empty or non-string id finds nothing.
    QCOMPARE(idOf(retiredLegacyPath(QJsonValue("M2"), QJsonValue(), table)), QStringLiteral("box-retired"));
    QCOMPARE(idOf(retiredLegacyPath(QJsonValue(), QJsonValue("box-retired"), table)),
             QStringLiteral("box-retired"));
    QCOMPARE(idOf(retiredLegacyPath(QJsonValue("M1"), QJsonValue("box-live"), table)), QStringLiteral("-"));
    QCOMPARE(idOf(retiredLegacyPath(QJsonValue(""), QJsonValue(5), table)), QStringLiteral("-"));
}

void FoldDisplayTest::builtInProfilesAreAllRetired() {
    // The built-in table, as opposed to the test table defined in this file.
    const LegacyProfilesData& table = legacyProfiles();
    QCOMPARE(table.areaRel, 0.002);
    QCOMPARE(table.areaAbsMm2, 2.0);
    QCOMPARE(table.lengthMm, 0.3);
    struct Expected {
        const char* id;
        const char* ref;
        qint64 panels, roots, hinges;
        double areaMax, areaMin, hingeMax, hingeMin;
    };
    const Expected expected[] = {
        {"interlocking-tray-517430", "517430", 25, 1, 24, 59999.78, 1884.409, 300, 59},
        {"cake-handle-40962215", "40962215", 15, 1, 14, 25751.61, 3574.913, 170.001, 149.7},
        {"dispenser-352806", "352806", 24, 1, 23, 19170.212, 202.32, 159.499, 19.999},
    };
    QCOMPARE(table.profiles.size(), 3);
    for (int i = 0; i < 3; ++i) {
        const LegacyProfileEntry& e = table.profiles[i];
        QCOMPARE(e.id, QString::fromLatin1(expected[i].id));
        QCOMPARE(e.modelRefs, QStringList{QString::fromLatin1(expected[i].ref)});
        // Each profile must carry a non-empty retirement note.
        QVERIFY(e.retired && !e.retired->isEmpty());
        // The coarse fingerprint is stored as 64 characters.
        QCOMPARE(e.coarse.size(), 64);
        const DrawingSignature& d = e.drawing;
        QCOMPARE(d.panels, expected[i].panels);
        QCOMPARE(d.roots, expected[i].roots);
        QCOMPARE(d.hinges, expected[i].hinges);
        QCOMPARE(d.areas.size(), d.panels);
        QCOMPARE(d.hingeLengths.size(), d.hinges);
        QCOMPARE(d.areas.front(), expected[i].areaMax);
        QCOMPARE(d.areas.back(), expected[i].areaMin);
        QCOMPARE(d.hingeLengths.front(), expected[i].hingeMax);
        QCOMPARE(d.hingeLengths.back(), expected[i].hingeMin);
        // Reverse iterators check that both lists are in descending order, matching the front and
        // back values checked just above.
        QVERIFY(std::is_sorted(d.areas.rbegin(), d.areas.rend()));
        QVERIFY(std::is_sorted(d.hingeLengths.rbegin(), d.hingeLengths.rend()));
    }
    QVERIFY(legacyProfilesText().contains("\"velpora.fold-legacy-profiles/1\""));
    // Every built-in profile is retired: none is ever offered for display.
    QVERIFY(!legacyProfileFor(boxSpec(), QJsonValue("517430")));
}

void FoldDisplayTest::frontYaw_data() {
    QTest::addColumn<double>("fx");
    QTest::addColumn<double>("fz");
    QTest::addColumn<QString>("front");
    QTest::addColumn<QString>("back");
    QTest::addColumn<QString>("orientation");
    QTest::addColumn<double>("yaw");
    const char* none = "[0, 0, 0, 1]";
    // The expected yaw is the quarter turn that brings the front to +Z: +Z gives 0, -X gives kPi /
    // 2, -Z gives kPi and +X gives 3 * kPi / 2. Several role names count as front or back, for
    // example door and header.
    QTest::newRow("front at +Z") << 0.0 << 10.0 << "display_front"
                                 << "display_back" << none << 0.0;
    QTest::newRow("front at -X") << -10.0 << 0.0 << "door"
                                 << "header" << none << kPi / 2;
    QTest::newRow("front at -Z") << 0.0 << -10.0 << "window_lip"
                                 << "header_return" << none << kPi;
    QTest::newRow("front at +X") << 10.0 << 0.0 << "display_front"
                                 << "header_strip" << none << 3 * kPi / 2;
    // At an exact tie between two quarter turns the smaller one is chosen, so +Z against -X gives
    // 0 and -X against -Z gives kPi / 2.
    QTest::newRow("halfway between +Z and -X: smaller turn") << -10.0 << 10.0 << "door"
                                                             << "header" << none << 0.0;
    QTest::newRow("halfway between -X and -Z") << -10.0 << -10.0 << "door"
                                               << "header" << none << kPi / 2;
    // A front on top of the back, or no front or back roles at all, gives a yaw of 0.
    QTest::newRow("front and back together") << 0.0 << 0.0 << "door"
                                             << "header" << none << 0.0;
    QTest::newRow("no front or back panels") << -10.0 << 0.0 << "side"
                                             << "side" << none << 0.0;
    // Only a back panel: the front is the mean of all panels, here at (-13.3, 10) from the back.
    QTest::newRow("back only") << -40.0 << 0.0 << "side"
                               << "header" << none << kPi / 2;
    // Posed with the orientation: a quarter turn about +Y takes +Z to +X.
    QTest::newRow("oriented model") << 0.0 << 10.0 << "door"
                                    << "header"
                                    << "[0, 0.7071067811865476, 0, 0.7071067811865476]" << 3 * kPi / 2;
}

void FoldDisplayTest::frontYaw() {
    QFETCH(double, fx);
    QFETCH(double, fz);
    QFETCH(QString, front);
    QFETCH(QString, back);
    QFETCH(QString, orientation);
    QFETCH(double, yaw);
    const Fold3dSpec spec = frontBackSpec(fx, fz, front.toUtf8().constData(), back.toUtf8().constData(),
                                          orientation.toUtf8().constData());
    // QCOMPARE compares doubles fuzzily, so expected values built from kPi need not match bit for
    // bit.
    QCOMPARE(specFrontYaw(spec), yaw);
}

// Supplies main with a non-GUI application object. The moc include is needed because the Q_OBJECT
// class is declared in this source file.
QTEST_GUILESS_MAIN(FoldDisplayTest)
#include "fold_display_test.moc"
