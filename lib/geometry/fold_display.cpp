/*
 * Turns a catalogue module record into a display decision. decideModuleDisplay gathers facts from
 * the record into a DisplayInput: the fold specification if it parses, is current and honours the
 * page's overrides, plus the editor and render documents and any legacy profile match.
 * decideFoldDisplay then applies an ordered rule table where the first matching rule wins. Legacy
 * profiles are recognised by model reference, a coarse signature text and a drawing signature of
 * panel areas and hinge lengths, compared within the table's tolerances. specFrontYaw poses the
 * folded specification to choose the quarter turn that faces its front panels to +Z.
 */
#include "geometry/fold_display.h"

#include "core/json_read.h"
#include "geometry/fold3d_kinematics.h"

#include <cmath>

namespace {

// Both statuses take the legacy path in decideFoldDisplay; "legacy" is also the status reported
// for it.
const QString kLegacy = QStringLiteral("legacy");
const QString kParametric = QStringLiteral("parametric");

bool isNonEmptyText(const QJsonValue& v) {
    return v.isString() && !v.toString().isEmpty();
}

// Only a finite JSON number counts, so a text such as "2" is not a number here.
bool isNumber(const QJsonValue& v) {
    return v.isDouble() && std::isfinite(v.toDouble());
}

// An absent key and an explicit null are treated alike throughout.
bool isPresent(const QJsonValue& v) {
    return !v.isUndefined() && !v.isNull();
}

QJsonArray listOf(const QJsonValue& v) {
    return v.isArray() ? v.toArray() : QJsonArray();
}

// Goes through foldTextForm, so a numeric model ref 42 becomes "42" and can match a profile ref
// "42". Absent or null gives empty text, which no lookup accepts.
QString modelRefText(const QJsonValue& modelRef) {
    return isPresent(modelRef) ? foldTextForm(modelRef).trimmed() : QString();
}

// The page of a module: its "fold_spec_page" as a whole number, 1 when absent.
qint64 pageOf(const QJsonObject& module) {
    const QJsonValue v = module.value(QStringLiteral("fold_spec_page"));
    // Truncated, so 2.9 gives page 2; a text "2" is not a number and gives page 1.
    return isNumber(v) ? foldTruncate(v.toDouble()) : 1;
}

QJsonValue renderDocumentOf(const QJsonObject& module) {
    const QJsonValue render = module.value(QStringLiteral("render_document"));
    // "render_document" wins whenever it is present and not null, even if it is not an object.
    // Only then is "manual_document" used.
    return isPresent(render) ? render : module.value(QStringLiteral("manual_document"));
}

double round3(double v) {
    // Three decimals, e.g. 1234.56789 → 1234567.89 → 1234568 → 1234.568.
    return std::round(v * 1000) / 1000; // halves away from zero
}

} // namespace

QJsonObject DisplayDecision::toJson() const {
    // A missing status is written as JSON null rather than left out, so all three keys are always
    // present.
    return QJsonObject{
        {QStringLiteral("source"), source},
        {QStringLiteral("solid"), solid},
        {QStringLiteral("status"), status ? QJsonValue(*status) : QJsonValue(QJsonValue::Null)}};
}

// The rules are ordered and the first match returns. An editor document outranks everything, then
// a legacy or parametric fold status, then modules without fold data, then multi-part flat.
// Example: spec status "review", not approved, no overrides, a live profile and a render document
// naming it gives legacy-profile, solid, "legacy"; without the naming document it falls to the
// last rule and gives spec, flat, "review".
DisplayDecision decideFoldDisplay(const DisplayInput& in) {
    const auto make = [](const char* source, bool solid, std::optional<QString> status) {
        return DisplayDecision{QString::fromLatin1(source), solid, std::move(status)};
    };
    const QString review = QStringLiteral("review");
    if (in.hasEditorDocument && in.editorUnverified)
        return make("editor", false, review);
    if (in.hasEditorDocument)
        return make("editor", true, std::nullopt);
    const bool legacyStatus = in.foldStatus == kLegacy || in.foldStatus == kParametric;
    if (legacyStatus && in.retiredLegacy)
        return make("legacy-path", false, review);
    if (legacyStatus)
        return make("legacy-path", true, kLegacy);
    if (!in.hasFoldData)
        return make("today", true, std::nullopt);
    if (in.multiPart)
        return make("multi-part", false, review);
    // Approval is checked before the spec's own status, so any approved spec status is shown solid
    // as "approved".
    if (in.specStatus && in.specApproved)
        return make("spec", true, QStringLiteral("approved"));
    if (in.specStatus == QStringLiteral("auto"))
        return make("spec", true, QStringLiteral("auto"));
    // A legacy profile stands in only when the page has no overrides and the render document names
    // that profile.
    if (in.specStatus && !in.hasOverrides && in.hasLegacyProfile && in.legacyDocument)
        return make("legacy-profile", true, kLegacy);
    // There is no usable spec. The source only tells whether a render document exists, and
    // "blocked" comes from the module's fold_status alone.
    if (!in.specStatus)
        return make(in.hasRenderDocument ? "document" : "none", false,
                    in.foldStatus == QStringLiteral("blocked") ? QStringLiteral("blocked") : review);
    return make("spec", false,
                in.specStatus == QStringLiteral("blocked") ? QStringLiteral("blocked") : review);
}

// ---- module predicates ---------------------------------------------------------------------

bool isAssemblyDieline(const QJsonObject& part) {
    // A part counts when it has a non-empty svg_url and isLiteralTrue does not accept its
    // fold_excluded_from_assembly flag.
    return !isLiteralTrue(part.value(QStringLiteral("fold_excluded_from_assembly"))) &&
           isNonEmptyText(part.value(QStringLiteral("svg_url")));
}

// Position in the raw list, so non-object entries are skipped but still counted. Returns -1 when
// parts is not a list or no part qualifies.
int dielinePosition(const QJsonValue& parts) {
    const QJsonArray list = listOf(parts);
    for (int i = 0; i < int(list.size()); ++i) {
        if (list.at(i).isObject() && isAssemblyDieline(list.at(i).toObject()))
            return i;
    }
    return -1;
}

bool isDielineModule(const QJsonObject& module) {
    // source_type must equal the text "dieline" exactly; otherwise one assembly dieline part
    // suffices.
    return module.value(QStringLiteral("source_type")) == QJsonValue(QStringLiteral("dieline")) ||
           dielinePosition(module.value(QStringLiteral("parts"))) >= 0;
}

bool payloadHasFoldData(const QJsonObject& module) {
    // Any fold_status text or any non-null fold_spec counts, even one that will not parse.
    if (module.value(QStringLiteral("fold_status")).isString() ||
        isPresent(module.value(QStringLiteral("fold_spec"))))
        return true;
    const QJsonValue mode = module.value(QStringLiteral("fold_mode"));
    if (mode != QJsonValue(QStringLiteral("on")) && mode != QJsonValue(QStringLiteral("shadow")))
        return false;
    // Unlike isAssemblyDieline, the exclusion flag is not consulted here; any part with an svg_url
    // is enough.
    for (const QJsonValue& part : listOf(module.value(QStringLiteral("parts")))) {
        if (part.isObject() && isNonEmptyText(part.toObject().value(QStringLiteral("svg_url"))))
            return true;
    }
    return false;
}

bool editorDrawingUnverified(const QJsonValue& editorDocument) {
    // Without an editor object or a foldSeed object the drawing counts as verified. It is
    // unverified only when the seed lacks an approved object with a non-empty hash.
    if (!editorDocument.isObject())
        return false;
    const QJsonValue seed = editorDocument.toObject().value(QStringLiteral("foldSeed"));
    if (!seed.isObject())
        return false;
    const QJsonValue approved = seed.toObject().value(QStringLiteral("approved"));
    return !(approved.isObject() && isNonEmptyText(approved.toObject().value(QStringLiteral("hash"))));
}

QList<QJsonObject> moduleOverridesOf(const QJsonObject& module, qint64 page) {
    const QJsonValue raw = module.value(QStringLiteral("fold_overrides"));
    QJsonArray items;
    // fold_overrides may be a list, or an object whose "items" is a list; anything else yields no
    // overrides.
    if (raw.isArray())
        items = raw.toArray();
    else if (raw.isObject() && raw.toObject().value(QStringLiteral("items")).isArray())
        items = raw.toObject().value(QStringLiteral("items")).toArray();
    QList<QJsonObject> out;
    for (const QJsonValue& v : std::as_const(items)) {
        if (!v.isObject())
            continue;
        const QJsonObject o = v.toObject();
        const QJsonValue index = o.value(QStringLiteral("part_index"));
        // Absent or null means part 1; any other value that is not a number names no part.
        qint64 partIndex = -1;
        if (!isPresent(index))
            partIndex = 1;
        else if (isNumber(index))
            partIndex = foldTruncate(index.toDouble());
        else
            continue;
        // Truncation applies, so part_index 2.7 matches page 2.
        if (partIndex == page)
            out.append(o);
    }
    return out;
}

// For each override, the first child panel with an equal hinge_key or hinge_geom_key is found,
// with role_path as a fallback. Overrides that match nothing, or where either angle is not a
// number, are skipped. Example: panel 90 and override 90.02 fails; 90.005 passes.
bool honoursOverrides(const Fold3dSpec& spec, const QList<QJsonObject>& overrides) {
    if (overrides.isEmpty())
        return true;
    QList<QJsonObject> children; // raw panel objects with a parent
    // Reads the raw JSON panels because the matching keys are not kept in Fold3dPanel. Root panels
    // are never matched.
    for (const QJsonValue& v : spec.json().value(QStringLiteral("panels")).toArray()) {
        const QJsonObject o = v.toObject();
        if (isPresent(o.value(QStringLiteral("parent"))))
            children.append(o);
    }
    for (const QJsonObject& ov : overrides) {
        const QJsonValue hingeKey = ov.value(QStringLiteral("hinge_key"));
        const QJsonValue geomKey = ov.value(QStringLiteral("geom_key"));
        const QJsonObject* found = nullptr;
        for (const QJsonObject& panel : std::as_const(children)) {
            if ((isPresent(hingeKey) && panel.value(QStringLiteral("hinge_key")) == hingeKey) ||
                (isPresent(geomKey) && panel.value(QStringLiteral("hinge_geom_key")) == geomKey)) {
                // Points into children, which is not changed afterwards, so the pointer stays
                // valid through the angle check.
                found = &panel;
                break;
            }
        }
        const QJsonValue rolePath = ov.value(QStringLiteral("role_path"));
        if (!found && isNonEmptyText(rolePath)) {
            for (const QJsonObject& panel : std::as_const(children)) {
                if (panel.value(QStringLiteral("role_path")) == rolePath) {
                    found = &panel;
                    break;
                }
            }
        }
        if (!found)
            continue;
        const QJsonValue panelAngle = found->value(QStringLiteral("angle_deg"));
        const QJsonValue overrideAngle = ov.value(QStringLiteral("angle_deg"));
        if (isNumber(panelAngle) && isNumber(overrideAngle) &&
            std::abs(panelAngle.toDouble() - overrideAngle.toDouble()) > 0.01)
            return false;
    }
    return true;
}

// ---- drawing signature and legacy profiles -------------------------------------------------

double shoelaceArea(const FoldRing& points) {
    // Absolute value, so winding does not matter. Square (0,0),(10,0),(10,10),(0,10): terms
    // 0+100+100+0 = 200, area 100. An empty ring gives 0 because the loop never runs.
    const qsizetype n = points.size();
    double sum = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const FoldPoint& a = points.at(i);
        const FoldPoint& b = points.at((i + 1) % n);
        sum += a.x * b.y - b.x * a.y;
    }
    return std::abs(sum / 2);
}

DrawingSignature drawingSignature(const Fold3dSpec& spec) {
    DrawingSignature s;
    // Each panel adds its net area (outline minus holes). Only panels with both a parent and a
    // hinge add a hinge length, and each panel without a parent is a root.
    for (const Fold3dPanel& p : spec.panels()) {
        double area = shoelaceArea(p.outline);
        for (const FoldRing& hole : p.holes)
            area -= shoelaceArea(hole);
        s.areas.append(area);
        if (p.parent && p.hinge) {
            const double dx = (*p.hinge)[1].x - (*p.hinge)[0].x;
            const double dy = (*p.hinge)[1].y - (*p.hinge)[0].y;
            s.hingeLengths.append(std::sqrt(dx * dx + dy * dy));
        }
        if (!p.parent)
            ++s.roots;
    }
    // Sorting by size before rounding pairs values independently of panel order when two
    // signatures are compared.
    for (QList<double>* list : {&s.areas, &s.hingeLengths}) {
        std::sort(list->begin(), list->end(), std::greater<double>());
        for (double& v : *list)
            v = round3(v);
    }
    s.panels = spec.panels().size();
    s.hinges = s.hingeLengths.size();
    return s;
}

bool drawingSignatureMatches(const DrawingSignature& a, const DrawingSignature& b,
                             const LegacyProfilesData& table) {
    // Counts must agree exactly before any tolerance applies.
    if (a.panels != b.panels || a.roots != b.roots || a.hinges != b.hinges ||
        a.areas.size() != b.areas.size() || a.hingeLengths.size() != b.hingeLengths.size())
        return false;
    for (qsizetype i = 0; i < a.areas.size(); ++i) {
        const double x = a.areas.at(i), y = b.areas.at(i);
        // The larger of the absolute and relative tolerances applies. With areaAbsMm2 1 and
        // areaRel 0.01, areas 500 and 503 allow max(1, 5.03) and pass.
        if (std::abs(x - y) > std::max(table.areaAbsMm2, std::max(x, y) * table.areaRel))
            return false;
    }
    for (qsizetype i = 0; i < a.hingeLengths.size(); ++i) {
        // Hinge lengths use only the absolute tolerance.
        if (std::abs(a.hingeLengths.at(i) - b.hingeLengths.at(i)) > table.lengthMm)
            return false;
    }
    return true;
}

std::optional<LegacyProfileEntry> matchLegacyDrawing(const std::optional<Fold3dSpec>& spec,
                                                     const QJsonValue& modelRef,
                                                     const LegacyProfilesData& table) {
    // Needs a parsed spec and a model ref. Candidates share the ref, and the first one in table
    // order whose coarse text equals the spec's signature.coarse and whose drawing matches wins.
    // Retired entries can match here.
    const QString ref = modelRefText(modelRef);
    if (!spec || ref.isEmpty())
        return std::nullopt;
    QList<const LegacyProfileEntry*> candidates;
    for (const LegacyProfileEntry& e : table.profiles) {
        if (e.modelRefs.contains(ref))
            candidates.append(&e);
    }
    if (candidates.isEmpty())
        return std::nullopt;
    const QJsonValue signature = spec->json().value(QStringLiteral("signature"));
    const QJsonValue coarse =
        signature.isObject() ? signature.toObject().value(QStringLiteral("coarse")) : QJsonValue();
    const DrawingSignature sig = drawingSignature(*spec);
    for (const LegacyProfileEntry* e : std::as_const(candidates)) {
        if (coarse.isString() && coarse.toString() == e->coarse &&
            drawingSignatureMatches(e->drawing, sig, table))
            return *e;
    }
    return std::nullopt;
}

std::optional<LegacyProfileEntry> legacyProfileFor(const std::optional<Fold3dSpec>& spec,
                                                   const QJsonValue& modelRef,
                                                   const LegacyProfilesData& table) {
    std::optional<LegacyProfileEntry> e = matchLegacyDrawing(spec, modelRef, table);
    // Retired matches are dropped, leaving only live profiles.
    if (!e || e->retired)
        return std::nullopt;
    return e;
}

std::optional<LegacyProfileEntry> retiredLegacyPath(const QJsonValue& modelRef,
                                                    const QJsonValue& foldProfileId,
                                                    const LegacyProfilesData& table) {
    const QString ref = modelRefText(modelRef);
    // A retired entry matches on the profile id text or the model ref alone, without any drawing
    // check.
    for (const LegacyProfileEntry& e : table.profiles) {
        if (!e.retired)
            continue;
        if ((foldProfileId.isString() && foldProfileId.toString() == e.id) ||
            (!ref.isEmpty() && e.modelRefs.contains(ref)))
            return e;
    }
    return std::nullopt;
}

// ---- front of the folded model -------------------------------------------------------------

double specFrontYaw(const Fold3dSpec& spec) {
    // Panels of other roles still count in "all".
    static const QStringList frontRoles{QStringLiteral("display_front"), QStringLiteral("door"),
                                        QStringLiteral("window_lip")};
    static const QStringList backRoles{QStringLiteral("display_back"), QStringLiteral("header"),
                                       QStringLiteral("header_return"), QStringLiteral("header_strip")};
    QList<const Fold3dPanel*> front, back, all;
    for (const Fold3dPanel& p : spec.panels()) {
        all.append(&p);
        if (frontRoles.contains(p.role))
            front.append(&p);
        else if (backRoles.contains(p.role))
            back.append(&p);
    }
    if (front.isEmpty() && back.isEmpty())
        return 0;

    const Fold3dKinematics kin(spec, 0);
    // Poses the spec at progress 1 and maps each outline vertex of the chosen panels into world
    // space.
    const Fold3dPoses poses = kin.pose(1, true);
    struct Mean {
        double x = 0, z = 0;
    };
    const auto mean = [&](const QList<const Fold3dPanel*>& panels) {
        double sx = 0, sz = 0;
        qint64 n = 0;
        for (const Fold3dPanel* p : panels) {
            for (const FoldPoint& pt : p->outline) {
                const FoldVec3 w = kin.worldPoint(poses, p->id, pt, 1);
                sx += w[0];
                sz += w[2];
                ++n;
            }
        }
        return n == 0 ? Mean{} : Mean{sx / double(n), sz / double(n)};
    };
    const Mean everything = mean(all);
    // When only one side has role panels, the other side uses the mean of every panel's vertices.
    const Mean f = front.isEmpty() ? everything : mean(front);
    const Mean b = back.isEmpty() ? everything : mean(back);
    const double dx = f.x - b.x, dz = f.z - b.z;
    // Front and back centres that coincide give no direction, so no turn.
    if (std::sqrt(dx * dx + dz * dz) < 1e-6)
        return 0;
    // Each score measures how well one quarter turn aligns the front-minus-back direction.
    // Example: dx 0, dz -5 gives {-5, 0, 5, 0}, so k 2 and π. Ties within 1e-9 keep the earlier
    // turn: dx -4, dz 4 gives 0.
    const double scores[4] = {dz, -dx, -dz, dx};
    int best = 0;
    for (int k = 1; k < 4; ++k) {
        if (scores[k] > scores[best] + 1e-9)
            best = k;
    }
    constexpr double kPi = 3.14159265358979323846;
    return best * kPi / 2;
}

// ---- decision for a module record ----------------------------------------------------------

ModuleDisplay decideModuleDisplay(const QJsonObject& module, bool appOutdated) {
    ModuleDisplay d;
    d.page = pageOf(module);
    const QJsonValue foldStatus = module.value(QStringLiteral("fold_status"));
    d.parsed = Fold3dSpec::tryParse(module.value(QStringLiteral("fold_spec")));
    const QList<QJsonObject> overrides = moduleOverridesOf(module, d.page);
    // The page doubles as the part index for the meta hash. Usable also requires one of three
    // statuses and agreement with this page's overrides.
    if (d.parsed && d.parsed->isCurrentFor(module, d.page) &&
        QStringList{QStringLiteral("auto"), QStringLiteral("review"), QStringLiteral("blocked")}.contains(
            d.parsed->status()) &&
        honoursOverrides(*d.parsed, overrides))
        d.usable = d.parsed;

    const QJsonValue approvedFlag = module.value(QStringLiteral("fold_spec_approved"));
    const QJsonValue render = renderDocumentOf(module);
    const QJsonValue renderProfile =
        render.isObject() ? render.toObject().value(QStringLiteral("foldProfile")) : QJsonValue();
    const QJsonValue modelRef = module.value(QStringLiteral("model_ref"));
    // Matched against the usable spec only, so a stale or rejected spec never yields a profile.
    d.profile = legacyProfileFor(d.usable, modelRef);

    DisplayInput& in = d.input;
    in.hasEditorDocument = module.value(QStringLiteral("editor_document")).isObject();
    in.editorUnverified = editorDrawingUnverified(module.value(QStringLiteral("editor_document")));
    in.hasFoldData = payloadHasFoldData(module);
    int assemblyParts = 0;
    for (const QJsonValue& part : listOf(module.value(QStringLiteral("parts")))) {
        if (part.isObject() && isAssemblyDieline(part.toObject()))
            ++assemblyParts;
    }
    in.multiPart = assemblyParts > 1;
    // An explicit boolean fold_spec_approved wins; otherwise a fold_status of "approved" counts.
    // Either way, approval counts only with a usable spec.
    in.specApproved = d.usable.has_value() &&
                      (approvedFlag.isBool() ? approvedFlag.toBool()
                                             : foldStatus == QJsonValue(QStringLiteral("approved")));
    in.hasOverrides = !overrides.isEmpty();
    in.retiredLegacy = retiredLegacyPath(modelRef, renderProfile).has_value();
    in.hasLegacyProfile = d.profile.has_value();
    // The render document must name this very profile by id.
    in.legacyDocument = d.profile && renderProfile.isString() && renderProfile.toString() == d.profile->id;
    in.hasRenderDocument = render.isObject();
    if (foldStatus.isString())
        in.foldStatus = foldStatus.toString();
    if (d.usable)
        in.specStatus = d.usable->status();

    d.decision = decideFoldDisplay(in);
    // Applied after the table. It keeps the chosen source but turns it flat and sets the status to
    // review.
    if (d.decision.solid && appOutdated && isDielineModule(module))
        d.decision = DisplayDecision{d.decision.source, false, QStringLiteral("review")};
    return d;
}
