/*
 * Parses a fold specification from JSON into panels, motions, assembly placements and document
 * fields, and validates it. Each fault throws a FoldFormatError carrying a fixed prefix, so
 * parsing stops at the first one. fromJson reads every panel, then checks unique ids, stage
 * limits, parent links, corner-gusset pairings and the absence of cycles before reading placements
 * and orientation. tryParse turns a format error into an empty result. The same file also builds a
 * module's fold meta text, one line per field with numbers rounded to six decimals. isCurrentFor
 * compares that text's SHA-256 with the hash stored in the specification.
 */
#include "geometry/fold3d_spec.h"

#include "core/json_read.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QSet>
#include <QVariant>

#include <charconv>
#include <cmath>
#include <cstdlib>

// Stores the message twice: converted for std::runtime_error::what(), and as the original QString.
FoldFormatError::FoldFormatError(const QString& message)
    : std::runtime_error(message.toStdString()), m_message(message) {}

namespace {

// Prefix that fail puts before every message it throws.
const QString kPrefix = QStringLiteral("FoldSpec: ");

// Throws and never returns; readers and checks in this file report their faults through it.
[[noreturn]] void fail(const QString& message) {
    throw FoldFormatError(kPrefix + message);
}

// JSON numbers only; a string holding digits does not count.
bool isFiniteNumber(const QJsonValue& v) {
    return v.isDouble() && std::isfinite(v.toDouble());
}

// True for 3.0 or -0.0; false for 2.5, NaN or infinity.
bool isWhole(double v) {
    return std::isfinite(v) && std::trunc(v) == v;
}

// True only for numbers that QJsonValue hands out as a 64-bit integer variant. This lets
// foldTextForm and foldMetaNumber print them without a fraction.
bool isIntegerValue(const QJsonValue& v) {
    return v.isDouble() && v.toVariant().typeId() == QMetaType::LongLong;
}

// Number and whole-number readers with a default for absent or null values.
double numOr(const QJsonValue& v, double fallback, const QString& context) {
    // Only an absent or null value falls back. Any other value that is not a finite number still
    // fails through readNum.
    return (v.isUndefined() || v.isNull()) ? fallback : fold_detail::readNum(v, context);
}

// Non-string values become their text form; for example, a role of 7 reads as "7".
QString textOr(const QJsonValue& v, const QString& fallback) {
    return (v.isUndefined() || v.isNull()) ? fallback : foldTextForm(v);
}

QStringList textList(const QJsonValue& v) {
    // Informational lists; anything that is not a list is taken as no entries.
    QStringList out;
    if (!v.isArray())
        return out;
    const QJsonArray a = v.toArray();
    out.reserve(a.size());
    // Non-string entries are kept in text form rather than dropped.
    for (const QJsonValue& e : a)
        out.append(e.isString() ? e.toString() : foldTextForm(e));
    return out;
}

} // namespace

qint64 foldTruncate(double value) {
    // Whole numbers of the document (stages, counts) beyond 2^53 are not exact reals any more;
    // saturating there keeps the conversion defined for any finite input.
    constexpr double kLimit = 9007199254740992.0;
    // NaN and infinities give 0.
    if (!std::isfinite(value))
        return 0;
    // Truncates toward zero: 2.9 gives 2 and -2.9 gives -2.
    const double t = std::trunc(value);
    if (t >= kLimit)
        return qint64(kLimit);
    if (t <= -kLimit)
        return -qint64(kLimit);
    return qint64(t);
}

// Text form of any JSON value. Strings are returned as they are, booleans and null as JSON words,
// and integers without a fraction. Other doubles get the shortest round-trip text, plus ".0" when
// they would otherwise look like integers: 2.0 held as a double gives "2.0", while 1e20 keeps its
// exponent. Arrays and objects become compact JSON.
QString foldTextForm(const QJsonValue& value) {
    switch (value.type()) {
    case QJsonValue::String:
        return value.toString();
    case QJsonValue::Bool:
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QJsonValue::Null:
    case QJsonValue::Undefined:
        return QStringLiteral("null");
    case QJsonValue::Double: {
        if (isIntegerValue(value))
            return QString::number(value.toVariant().toLongLong());
        const double d = value.toDouble();
        QString s = QString::number(d, 'g', QLocale::FloatingPointShortest);
        if (std::isfinite(d) && !s.contains(QLatin1Char('.')) && !s.contains(QLatin1Char('e')))
            s += QStringLiteral(".0");
        return s;
    }
    case QJsonValue::Array:
        return QString::fromUtf8(QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact));
    case QJsonValue::Object:
        return QString::fromUtf8(QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
    }
    return {};
}

// ---- readers -------------------------------------------------------------------------------

namespace fold_detail {

// Rejects strings, booleans, null, absent values and non-finite numbers. context names the field
// in the message.
double readNum(const QJsonValue& value, const QString& context) {
    if (!isFiniteNumber(value))
        fail(context + QStringLiteral(" raqam emas"));
    return value.toDouble();
}

// An absent or null vector reads as (0, 0, 0). Anything else must be an array of exactly three
// finite numbers.
FoldVec3 readVec3(const QJsonValue& value, const QString& context) {
    if (value.isUndefined() || value.isNull())
        return {0, 0, 0};
    if (!value.isArray() || value.toArray().size() != 3)
        fail(context + QStringLiteral(" 3 o‘lchamli emas"));
    const QJsonArray a = value.toArray();
    return {readNum(a.at(0), context), readNum(a.at(1), context), readNum(a.at(2), context)};
}

// Requires exactly four finite numbers whose Euclidean length is within 1e-6 of 1. The value is
// returned as read, not renormalised. There is no default, so an absent quaternion fails.
FoldQuat readQuat(const QJsonValue& value, const QString& context) {
    if (!value.isArray() || value.toArray().size() != 4)
        fail(context + QStringLiteral(" kvaternion emas"));
    const QJsonArray a = value.toArray();
    FoldQuat q;
    for (int i = 0; i < 4; ++i)
        q[size_t(i)] = readNum(a.at(i), context);
    const double len = std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3]);
    if (!(std::abs(len - 1.0) <= 1e-6))
        fail(context + QStringLiteral(" birlik kvaternion emas"));
    return q;
}

// At least two entries; only the first two are read and any further ones are ignored.
FoldPoint readPoint(const QJsonValue& value, const QString& context) {
    if (!value.isArray() || value.toArray().size() < 2)
        fail(context + QStringLiteral(" nuqta emas"));
    const QJsonArray a = value.toArray();
    return {readNum(a.at(0), context), readNum(a.at(1), context)};
}

// Any array is accepted, including an empty one, but each entry must be a point. Minimum sizes are
// checked by the caller.
FoldRing readRing(const QJsonValue& value, const QString& context) {
    if (!value.isArray())
        fail(context + QStringLiteral(" kontur emas"));
    const QJsonArray a = value.toArray();
    FoldRing ring;
    ring.reserve(a.size());
    for (const QJsonValue& p : a)
        ring.append(readPoint(p, context));
    return ring;
}

} // namespace fold_detail

using namespace fold_detail;

// ---- motion and panel ----------------------------------------------------------------------

Fold3dMotion Fold3dMotion::fromJson(const QJsonValue& value) {
    // The object must have exactly three keys: kind, raise_stage and settle_stage. kind must equal
    // the single supported motion name, so any extra key fails. A non-object becomes an empty
    // object and fails the size test.
    const QJsonObject o = value.toObject();
    if (!value.isObject() || o.size() != 3 ||
        o.value(QStringLiteral("kind")) != QJsonValue(QStringLiteral("right_corner_gusset")) ||
        !o.contains(QStringLiteral("raise_stage")) || !o.contains(QStringLiteral("settle_stage")))
        fail(QStringLiteral("burchak harakati noto‘g‘ri"));
    const double raise =
        readNum(o.value(QStringLiteral("raise_stage")), QStringLiteral("motion.raise_stage"));
    const double settle =
        readNum(o.value(QStringLiteral("settle_stage")), QStringLiteral("motion.settle_stage"));
    // Both stages must be whole, raise_stage must be at least 0, and settle_stage must be strictly
    // later. For example, 1 and 3 pass; 2 and 2 fail.
    if (!isWhole(raise) || !isWhole(settle) || raise < 0 || !(settle > raise))
        fail(QStringLiteral("burchak harakati bosqichlari noto‘g‘ri"));
    Fold3dMotion m;
    m.raiseStage = foldTruncate(raise);
    m.settleStage = foldTruncate(settle);
    return m;
}

// rise follows a curve from 0 to 3π/4 over the raise stage: at d = 1 the tangent is 1, and
// 2·atan(√2 + 1) = 3π/4. The turn holds at 3π/4 until the settle stage, which adds the remaining
// |fullAngle| − 3π/4 linearly. At the end of settling the turn is exactly fullAngle, with its
// sign. A zero fullAngle gives zero throughout.
double Fold3dMotion::angle(qint64 stageCount, double fullAngle, double t) const {
    const auto clamp01 = [](double v) { return !(v > 0) ? 0.0 : (v > 1 ? 1.0 : v); };
    const double n = double(stageCount);
    const double d = clamp01(n * t - double(raiseStage));
    const double e = clamp01(n * t - double(settleStage));
    constexpr double kPi = 3.14159265358979323846;
    const double rise = 2.0 * std::atan((std::sqrt(2.0) + 1.0) * std::tan(d * kPi / 4.0));
    const double sign = fullAngle > 0 ? 1.0 : (fullAngle < 0 ? -1.0 : 0.0);
    return sign * (rise + (std::abs(fullAngle) - 3.0 * kPi / 4.0) * e);
}

// The id is read and checked first so that every later message can name the panel.
Fold3dPanel Fold3dPanel::fromJson(const QJsonObject& raw) {
    Fold3dPanel p;
    const QJsonValue idValue = raw.value(QStringLiteral("id"));
    if (!idValue.isString() || idValue.toString().isEmpty())
        fail(QStringLiteral("bo‘lak id yo‘q"));
    p.id = idValue.toString();
    const QString& id = p.id;

    p.outline = readRing(raw.value(QStringLiteral("outline")), id + QStringLiteral(".outline"));
    if (p.outline.size() < 3)
        fail(id + QStringLiteral(" konturi yetarli emas"));

    const QJsonValue hinge = raw.value(QStringLiteral("hinge"));
    if (!hinge.isUndefined() && !hinge.isNull()) {
        if (!hinge.isArray() || hinge.toArray().size() != 2)
            fail(id + QStringLiteral(".hinge noto‘g‘ri"));
        const QJsonArray h = hinge.toArray();
        const QString ctx = id + QStringLiteral(".hinge");
        p.hinge = std::array<FoldPoint, 2>{readPoint(h.at(0), ctx), readPoint(h.at(1), ctx)};
    }

    const QJsonValue parent = raw.value(QStringLiteral("parent"));
    if (parent.isString())
        p.parent = parent.toString();
    else if (!parent.isUndefined() && !parent.isNull())
        fail(id + QStringLiteral(".parent noto‘g‘ri"));

    // A parent and a hinge come together or not at all: a root has neither, and an attached panel
    // has both.
    if (p.parent.has_value() != p.hinge.has_value())
        fail(id + QStringLiteral(" ota-bo‘lak va buklama mos emas"));

    // A motion key that is present is parsed even when its value is null, so a null motion fails
    // in Fold3dMotion::fromJson.
    if (raw.contains(QStringLiteral("motion")))
        p.motion = Fold3dMotion::fromJson(raw.value(QStringLiteral("motion")));

    // A panel with a motion must be attached and have angle_deg of exactly 90 or 180. Its
    // axis_angle_deg must equal angle_deg up to sign, within 1e-9, and its stage must equal the
    // motion's settle_stage. These three fields are required here, though they are optional for
    // other panels.
    if (p.motion) {
        const double angle =
            readNum(raw.value(QStringLiteral("angle_deg")), id + QStringLiteral(".angle_deg"));
        const double axis =
            readNum(raw.value(QStringLiteral("axis_angle_deg")), id + QStringLiteral(".axis_angle_deg"));
        const double stage = readNum(raw.value(QStringLiteral("stage")), id + QStringLiteral(".stage"));
        if (!p.parent || !p.hinge || !(angle == 90.0 || angle == 180.0) ||
            !(std::abs(std::abs(axis) - angle) <= 1e-9) || stage != double(p.motion->settleStage))
            fail(id + QStringLiteral(" burchak harakati buklamaga mos emas"));
    }

    // A missing role defaults to "unknown", and a missing label defaults to the id.
    p.role = textOr(raw.value(QStringLiteral("role")), QStringLiteral("unknown"));
    p.label = textOr(raw.value(QStringLiteral("label")), id);

    const QJsonValue holes = raw.value(QStringLiteral("holes"));
    if (!holes.isUndefined() && !holes.isNull()) {
        const QString ctx = id + QStringLiteral(".holes");
        // A "holes" value that is not a list is as malformed as a hole that is not a ring.
        if (!holes.isArray())
            fail(ctx + QStringLiteral(" kontur emas"));
        const QJsonArray a = holes.toArray();
        p.holes.reserve(a.size());
        for (const QJsonValue& ring : a)
            p.holes.append(readRing(ring, ctx));
    }

    // Here angle_deg only feeds the corner-gusset checks, while Fold3dKinematics turns by
    // axis_angle_deg.
    p.angleDeg = numOr(raw.value(QStringLiteral("angle_deg")), 0, id + QStringLiteral(".angle_deg"));
    p.axisAngleDeg =
        numOr(raw.value(QStringLiteral("axis_angle_deg")), 0, id + QStringLiteral(".axis_angle_deg"));
    p.pivotYMm = numOr(raw.value(QStringLiteral("pivot_y_mm")), 0, id + QStringLiteral(".pivot_y_mm"));

    const QJsonValue stage = raw.value(QStringLiteral("stage"));
    // A stage that is absent or not a finite number is not an error: it becomes -1, and
    // Fold3dKinematics then leaves the hinge unturned. A fractional stage truncates, so 2.7 gives
    // 2.
    p.stage = isFiniteNumber(stage) ? foldTruncate(stage.toDouble()) : -1;

    p.layerOffsetMm =
        numOr(raw.value(QStringLiteral("layer_offset_mm")), 0, id + QStringLiteral(".layer_offset_mm"));
    const QJsonValue layerIndex = raw.value(QStringLiteral("layer_index"));
    // Read like stage, but defaults to 0.
    p.layerIndex = isFiniteNumber(layerIndex) ? foldTruncate(layerIndex.toDouble()) : 0;
    p.hiddenWhenClosed = isLiteralTrue(raw.value(QStringLiteral("hidden_when_closed")));
    return p;
}

// ---- document ------------------------------------------------------------------------------

namespace {

// Checks the tree around a corner-gusset panel p. p must be a non-inferred corner_wing hung on a
// non-inferred wall_outer w, and w must fold 90° (axis ±90°) at p's raise stage, have no motion of
// its own, and hang on a root base b. The chords must then link p by a hinge to exactly one panel
// q with a motion. q's parent must be a panel other than w that hangs on b, q's angle_deg plus p's
// must be 270, and q's raise and settle stages must equal p's.
void checkCornerGusset(const QList<Fold3dPanel>& panels, const QJsonArray& rawPanels,
                       const QHash<QString, qsizetype>& byId, qsizetype index, const QJsonValue& chords) {
    const Fold3dPanel& p = panels.at(index);
    const auto misfit = [&] { fail(p.id + QStringLiteral(" burchak harakati ota-buklamaga mos emas")); };
    const auto inferred = [&](qsizetype i) {
        return isLiteralTrue(rawPanels.at(i).toObject().value(QStringLiteral("inferred_hinge")));
    };

    if (p.role != QLatin1String("corner_wing") || inferred(index))
        misfit();
    const qsizetype wi = byId.value(*p.parent, -1);
    if (wi < 0)
        misfit();
    const Fold3dPanel& w = panels.at(wi);
    if (w.role != QLatin1String("wall_outer") || w.angleDeg != 90.0 || std::abs(w.axisAngleDeg) != 90.0 ||
        w.stage != p.motion->raiseStage || w.motion || inferred(wi))
        misfit();
    const qsizetype bi = w.parent ? byId.value(*w.parent, -1) : -1;
    if (bi < 0)
        misfit();
    const Fold3dPanel& b = panels.at(bi);
    if (b.role != QLatin1String("base") || b.parent)
        misfit();

    if (!chords.isArray())
        fail(QStringLiteral("burchak juftligi yo‘q"));
    QList<qsizetype> partners;
    // Only hinge chords naming p at either end count. The scan stops at a second partner with a
    // motion, since two already fail.
    for (const QJsonValue& c : chords.toArray()) {
        if (!c.isObject())
            continue;
        const QJsonObject chord = c.toObject();
        if (chord.value(QStringLiteral("type")) != QJsonValue(QStringLiteral("hinge")))
            continue;
        const QJsonValue a = chord.value(QStringLiteral("a"));
        const QJsonValue bv = chord.value(QStringLiteral("b"));
        QJsonValue other;
        if (a.isString() && a.toString() == p.id)
            other = bv;
        else if (bv.isString() && bv.toString() == p.id)
            other = a;
        else
            continue;
        // Chords to unknown ids, or to panels without a motion, are skipped rather than rejected.
        const qsizetype qi = other.isString() ? byId.value(other.toString(), -1) : -1;
        if (qi >= 0 && panels.at(qi).motion)
            partners.append(qi);
        if (partners.size() > 1)
            break;
    }
    if (partners.size() != 1)
        fail(p.id + QStringLiteral(" burchak juftligi noto‘g‘ri"));

    const Fold3dPanel& q = panels.at(partners.front());
    const qsizetype qParent = q.parent ? byId.value(*q.parent, -1) : -1;
    const Fold3dPanel* qp = qParent >= 0 ? &panels.at(qParent) : nullptr;
    const bool matches = q.parent && *q.parent != w.id && qp && qp->parent && *qp->parent == b.id &&
                         q.angleDeg + p.angleDeg == 270.0 && q.motion->raiseStage == p.motion->raiseStage &&
                         q.motion->settleStage == p.motion->settleStage;
    if (!matches)
        fail(p.id + QStringLiteral(" burchak juftligi mos emas"));
}

} // namespace

Fold3dSpec Fold3dSpec::fromJson(const QJsonObject& json) {
    Fold3dSpec s;
    // The whole JSON is kept so that parserVersion, sourceSha256 and metaSha256 can read it later.
    s.m_json = json;

    if (json.value(QStringLiteral("schema")) != QJsonValue(schemaName))
        fail(QStringLiteral("sxema mos emas"));

    // A missing status has the text form "null" and fails. Only the three listed words pass.
    const QString status = foldTextForm(json.value(QStringLiteral("status")));
    if (status != QLatin1String("auto") && status != QLatin1String("review") &&
        status != QLatin1String("blocked"))
        fail(QStringLiteral("holat noto‘g‘ri"));
    s.m_status = status;

    const QJsonValue panelsValue = json.value(QStringLiteral("panels"));
    // At least one panel is required. Every entry must be an object and must parse as a panel
    // before any cross-panel check runs.
    if (!panelsValue.isArray() || panelsValue.toArray().isEmpty())
        fail(QStringLiteral("bo‘laklar yo‘q"));
    const QJsonArray rawPanels = panelsValue.toArray();
    s.m_panels.reserve(rawPanels.size());
    for (const QJsonValue& v : rawPanels) {
        if (!v.isObject())
            fail(QStringLiteral("bo‘lak"));
        s.m_panels.append(Fold3dPanel::fromJson(v.toObject()));
    }

    // The first repeated id in list order fails. byId then maps each id to its index for parent
    // lookups.
    QHash<QString, qsizetype> byId;
    byId.reserve(s.m_panels.size());
    for (qsizetype i = 0; i < s.m_panels.size(); ++i) {
        const QString& id = s.m_panels.at(i).id;
        if (byId.contains(id))
            fail(QStringLiteral("takrorlangan id ") + id);
        byId.insert(id, i);
    }

    const QJsonValue stageCount = json.value(QStringLiteral("stage_count"));
    // stage_count must be a whole number of at least 0. Zero is allowed, but then any panel with a
    // stage of 0 or more fails below.
    if (!isFiniteNumber(stageCount) || !isWhole(stageCount.toDouble()) || stageCount.toDouble() < 0)
        fail(QStringLiteral("stage_count yo‘q"));
    s.m_stageCount = foldTruncate(stageCount.toDouble());

    // Each parent must exist, each panel stage must be below stage_count, and each motion must
    // settle within it. Panels without a stage (-1) always pass the stage test.
    for (const Fold3dPanel& p : std::as_const(s.m_panels)) {
        if (p.parent && !byId.contains(*p.parent))
            fail(p.id + QStringLiteral(" ota-bo‘lagi ") + *p.parent + QStringLiteral(" yo‘q"));
        if (p.stage >= s.m_stageCount)
            fail(p.id + QStringLiteral(" bosqichi ≥ stage_count"));
        if (p.motion && p.motion->settleStage >= s.m_stageCount)
            fail(p.id + QStringLiteral(" burchak harakati bosqichi noto‘g‘ri"));
    }

    // Cycle walk. A chain that has once been followed to a root is remembered, so that a later
    // walk stops there: the whole check stays linear in the number of panels even for a long
    // chain, and reports the same first fault as walking every chain to its end.
    const QJsonValue chords = json.value(QStringLiteral("chords"));
    // reachesRoot marks panels already known to lead to a root, and collected holds the current
    // walk. Meeting a member of collected again means a cycle. Example: with A → B → A, the walk
    // from A collects A and B, meets A again and fails.
    QList<quint8> reachesRoot(s.m_panels.size(), 0);
    QSet<qsizetype> collected;
    QList<qsizetype> walk;
    for (qsizetype i = 0; i < s.m_panels.size(); ++i) {
        // The gusset check for panel i runs before i's own cycle walk. It follows at most two
        // parent links from p and from its partner, so it cannot loop.
        if (s.m_panels.at(i).motion)
            checkCornerGusset(s.m_panels, rawPanels, byId, i, chords);
        collected.clear();
        walk.clear();
        qsizetype cur = i;
        while (cur >= 0 && !reachesRoot.at(cur)) {
            if (collected.contains(cur))
                fail(QStringLiteral("buklash daraxtida aylana bor"));
            collected.insert(cur);
            walk.append(cur);
            const Fold3dPanel& p = s.m_panels.at(cur);
            // Parent ids were checked to exist above, so this lookup finds a real index.
            cur = p.parent ? byId.value(*p.parent) : -1;
        }
        // Every panel on a finished walk leads to a root, so later walks stop when they reach any
        // of them.
        for (qsizetype w : std::as_const(walk))
            reachesRoot[w] = 1;
    }

    // assembly is optional. Each item must name an existing root panel and carry a finite stage
    // below stage_count and a unit quaternion. Translate, pivot and lift default to zero, and
    // insertion stays unset unless given.
    const QJsonValue assembly = json.value(QStringLiteral("assembly"));
    if (!assembly.isUndefined() && !assembly.isNull()) {
        if (!assembly.isArray())
            fail(QStringLiteral("assembly"));
        const QJsonArray items = assembly.toArray();
        s.m_placements.reserve(items.size());
        for (const QJsonValue& v : items) {
            const QJsonObject o = v.toObject();
            if (!v.isObject() || !o.value(QStringLiteral("root")).isString())
                fail(QStringLiteral("assembly"));
            Fold3dPlacement pl;
            pl.root = o.value(QStringLiteral("root")).toString();
            const qsizetype ri = byId.value(pl.root, -1);
            if (ri < 0 || s.m_panels.at(ri).parent)
                fail(QStringLiteral("assembly ildizi noto‘g‘ri"));
            const QJsonValue stage = o.value(QStringLiteral("stage"));
            if (!isFiniteNumber(stage))
                fail(QStringLiteral("assembly.stage raqam emas"));
            // Truncated like panel stages, so 1.5 becomes 1.
            pl.stage = foldTruncate(stage.toDouble());
            if (pl.stage >= s.m_stageCount)
                fail(QStringLiteral("assembly bosqichi ≥ stage_count"));
            pl.quaternion =
                readQuat(o.value(QStringLiteral("quaternion")), QStringLiteral("assembly.quaternion"));
            pl.translateMm =
                readVec3(o.value(QStringLiteral("translate_mm")), QStringLiteral("assembly.translate_mm"));
            pl.pivotMm = readVec3(o.value(QStringLiteral("pivot_mm")), QStringLiteral("assembly.pivot_mm"));
            pl.liftMm = readVec3(o.value(QStringLiteral("lift_mm")), QStringLiteral("assembly.lift_mm"));
            const QJsonValue insertion = o.value(QStringLiteral("insertion_mm"));
            if (!insertion.isUndefined() && !insertion.isNull())
                pl.insertionMm = readVec3(insertion, QStringLiteral("assembly.insertion_mm"));
            s.m_placements.append(pl);
        }
    }

    // A missing orientation object yields an undefined quaternion value, which readQuat rejects.
    s.m_orientation =
        readQuat(json.value(QStringLiteral("orientation")).toObject().value(QStringLiteral("quaternion")),
                 QStringLiteral("orientation.quaternion"));

    const QJsonValue dims = json.value(QStringLiteral("dims_mm"));
    // Only L, W and H are read, and each only when it is a finite number; anything else is skipped
    // without an error.
    if (dims.isObject()) {
        const QJsonObject d = dims.toObject();
        for (const QString& key : {QStringLiteral("L"), QStringLiteral("W"), QStringLiteral("H")}) {
            if (isFiniteNumber(d.value(key)))
                s.m_dimsMm.insert(key, d.value(key).toDouble());
        }
    }
    // Defaults to 0.5 when absent or null; a non-numeric value still fails.
    s.m_thicknessMm = numOr(json.value(QStringLiteral("thickness_mm")), 0.5, QStringLiteral("thickness_mm"));
    s.m_reviewReasons = textList(json.value(QStringLiteral("review_reasons")));
    s.m_warnings = textList(json.value(QStringLiteral("warnings")));
    s.m_solverVersion = textOr(json.value(QStringLiteral("solver_version")), QString());
    return s;
}

// Returns nullopt for a non-object or for any FoldFormatError; other exceptions pass through.
std::optional<Fold3dSpec> Fold3dSpec::tryParse(const QJsonValue& value) {
    if (!value.isObject())
        return std::nullopt;
    try {
        return fromJson(value.toObject());
    } catch (const FoldFormatError&) {
        return std::nullopt;
    }
}

std::optional<QString> Fold3dSpec::parserVersion() const {
    const QJsonValue v = m_json.value(QStringLiteral("parser_version"));
    return v.isString() ? std::optional<QString>(v.toString()) : std::nullopt;
}

std::optional<QString> Fold3dSpec::sourceSha256() const {
    const QJsonValue v = m_json.value(QStringLiteral("source_sha256"));
    // An empty source_sha256 counts as absent, unlike the other two fields, where any string is
    // returned.
    return v.isString() && !v.toString().isEmpty() ? std::optional<QString>(v.toString()) : std::nullopt;
}

std::optional<QString> Fold3dSpec::metaSha256() const {
    const QJsonValue v = m_json.value(QStringLiteral("meta_sha256"));
    return v.isString() ? std::optional<QString>(v.toString()) : std::nullopt;
}

// Current means the stored parser and solver versions equal currentParserVersion and
// currentSolverVersion, and a non-empty source hash is present.
bool Fold3dSpec::isCurrent() const {
    return parserVersion() == currentParserVersion && m_solverVersion == currentSolverVersion &&
           sourceSha256().has_value();
}

// Also requires the stored meta hash to equal the hash of the module's canonical meta text for
// partIndex. Any change to a field in that text makes the specification stale.
bool Fold3dSpec::isCurrentFor(const QJsonObject& module, qint64 partIndex) const {
    const std::optional<QString> meta = metaSha256();
    return isCurrent() && meta && *meta == foldMetaHash(module, partIndex);
}

// ---- fold meta text ------------------------------------------------------------------------

namespace {

// Writes a finite double with six decimals, halves away from zero.
//
// The module's numbers reach the server and this program as decimal text in JSON, and the
// server's fold meta text is meant to show that decimal, rounded: 0.0000005 (which the nearest
// double, 4.99999999999999977e-07, lies just below) is a half and becomes 0.000001. Rounding
// the exact binary value (printf's "%.6f", which also breaks exact ties to even) would give 0
// there. So the rounding works on the shortest decimal text that reads back as the same double
// (the text the JSON carried whenever it had at most 17 significant digits), digit by digit,
// with no further binary arithmetic. Exact binary ties such as 0.0078125 come out the same
// either way (0.007813).
QString fixedSixDecimals(double v) {
    if (v == 0)
        return QStringLiteral("0");
    char buf[64];
    // Shortest scientific text of |v| that reads back as v. For 0.0000005 this is "5e-07", giving
    // the digits "5" and the exponent -7.
    const auto res = std::to_chars(buf, buf + sizeof buf, std::abs(v), std::chars_format::scientific);
    const std::string sci(buf, res.ptr);
    const auto ePos = sci.find('e');
    std::string digits;
    for (size_t i = 0; i < ePos; ++i)
        if (sci[i] != '.')
            digits += sci[i];
    const int exponent = std::atoi(sci.c_str() + ePos + 1);
    // |v| = digits * 10^(exponent - (n - 1)); scaled = |v| * 10^6.
    const int n = int(digits.size());
    // |v|·10^6 equals the digit string times 10^shift. For 5e-07, shift = -7 − 0 + 6 = -1, so one
    // digit is dropped and rounded.
    const int shift = exponent - (n - 1) + 6;
    std::string scaled;
    if (shift >= 0) {
        scaled = digits + std::string(size_t(shift), '0');
    } else {
        const int drop = -shift;
        const int keep = n - drop;
        // keep < 0 means every digit lies below the rounding position, so the first dropped digit
        // is taken as 0 and the result rounds to 0. Example: 5e-08 gives shift = -2 and keep = -1.
        const char firstDropped = keep >= 0 ? digits[size_t(keep)] : '0';
        scaled = keep > 0 ? digits.substr(0, size_t(keep)) : std::string("0");
        // Rounds half away from zero on the decimal digits: a carry turns trailing 9s into 0s and
        // prepends 1 when all of them were 9. Example: 0.9999995 gives "999999" plus a carry,
        // which is "1000000", which prints as "1".
        if (firstDropped >= '5') {
            int i = int(scaled.size()) - 1;
            while (i >= 0 && scaled[size_t(i)] == '9')
                scaled[size_t(i--)] = '0';
            if (i < 0)
                scaled.insert(scaled.begin(), '1');
            else
                ++scaled[size_t(i)];
        }
    }
    // Leading zeros are stripped, then the string is padded to seven digits so one integer digit
    // stays before the six decimals. Trailing zeros and a bare point are then removed: 1.5 gives
    // "1.500000", then "1.5".
    scaled.erase(0, std::min(scaled.find_first_not_of('0'), scaled.size()));
    if (scaled.empty())
        return QStringLiteral("0"); // also "-0": a negative value that rounds to zero
    if (scaled.size() < 7)
        scaled.insert(0, 7 - scaled.size(), '0');
    std::string text = scaled.substr(0, scaled.size() - 6) + '.' + scaled.substr(scaled.size() - 6);
    while (text.back() == '0')
        text.pop_back();
    if (text.back() == '.')
        text.pop_back();
    return QString::fromLatin1((v < 0 ? "-" : "") + text);
}

const QRegularExpression& decimalPattern() {
    // Plain decimal notation only (no hexadecimal, no "NaN"/"Infinity", no digit separators).
    static const QRegularExpression re(QStringLiteral(R"(^[+-]?(\d+(\.\d*)?|\.\d+)([eE][+-]?\d+)?$)"));
    return re;
}

} // namespace

// A string must match the decimal pattern after trimming. It is then parsed with strtod and
// formatted like a double, so "0.5" and 0.5 give the same text. Numbers held as integers print
// without decimals. Every other type, and every non-finite result, gives an empty string.
QString foldMetaNumber(const QJsonValue& value) {
    if (value.isString()) {
        const QString text = value.toString().trimmed();
        if (text.isEmpty() || !decimalPattern().match(text).hasMatch())
            return {};
        const QByteArray latin = text.toLatin1();
        const double d = std::strtod(latin.constData(), nullptr);
        return std::isfinite(d) ? fixedSixDecimals(d) : QString();
    }
    if (!value.isDouble())
        return {};
    if (isIntegerValue(value))
        return QString::number(value.toVariant().toLongLong());
    const double d = value.toDouble();
    return std::isfinite(d) ? fixedSixDecimals(d) : QString();
}

// Undefined, null and booleans give an empty value, and numbers go through foldMetaNumber.
// Strings, lists and objects take their text form, trimmed.
QString foldMetaText(const QJsonValue& value) {
    switch (value.type()) {
    case QJsonValue::Undefined:
    case QJsonValue::Null:
    case QJsonValue::Bool:
        return {};
    case QJsonValue::Double:
        return foldMetaNumber(value);
    default:
        // Lists and objects: compact JSON with sorted keys, as the server's JSON writer with
        // sorted keys gives it.
        return foldTextForm(value).trimmed();
    }
}

// Builds the fixed-order, newline-joined lines that foldMetaHash hashes. The t line uses the
// thickness of the part whose index truncates to partIndex. If that thickness is missing, null,
// false, numeric zero or an empty string, the module's thickness_mm is used instead. part_t lists
// every part's thickness in order, separated by commas, and is empty for non-objects or unusable
// values.
QString foldMetaCanonical(const QJsonObject& module, qint64 partIndex) {
    const QJsonValue partsValue = module.value(QStringLiteral("parts"));
    const QJsonArray parts = partsValue.isArray() ? partsValue.toArray() : QJsonArray();

    QJsonValue partThickness;
    for (const QJsonValue& p : parts) {
        if (!p.isObject())
            continue;
        // An "index" that is not a finite number names no part.
        const QJsonValue index = p.toObject().value(QStringLiteral("index"));
        // The first matching part wins; an index of 2.9 matches partIndex 2.
        if (isFiniteNumber(index) && foldTruncate(index.toDouble()) == partIndex) {
            partThickness = p.toObject().value(QStringLiteral("thickness_mm"));
            break;
        }
    }
    // A non-empty string such as "0" still counts as given and is used.
    const bool usePart = !partThickness.isUndefined() && !partThickness.isNull() &&
                         partThickness != QJsonValue(false) &&
                         !(partThickness.isDouble() && partThickness.toDouble() == 0) &&
                         partThickness != QJsonValue(QString());
    const QJsonValue t = usePart ? partThickness : module.value(QStringLiteral("thickness_mm"));

    QStringList partT;
    partT.reserve(parts.size());
    for (const QJsonValue& p : parts)
        partT.append(p.isObject() ? foldMetaNumber(p.toObject().value(QStringLiteral("thickness_mm")))
                                  : QString());

    // Any change to a line's order, wording or number format changes every hash, and stored
    // specifications then fail isCurrentFor.
    const QStringList lines{
        QStringLiteral("velpora.foldmeta/1"),
        QStringLiteral("w=") + foldMetaNumber(module.value(QStringLiteral("width_mm"))),
        QStringLiteral("d=") + foldMetaNumber(module.value(QStringLiteral("depth_mm"))),
        QStringLiteral("h=") + foldMetaNumber(module.value(QStringLiteral("height_mm"))),
        QStringLiteral("t=") + foldMetaNumber(t),
        QStringLiteral("structure=") + foldMetaText(module.value(QStringLiteral("structure"))),
        QStringLiteral("model_ref=") + foldMetaText(module.value(QStringLiteral("model_ref"))),
        QStringLiteral("outside=") + foldMetaText(module.value(QStringLiteral("outside_dims"))),
        QStringLiteral("inside=") + foldMetaText(module.value(QStringLiteral("inside_dims"))),
        QStringLiteral("parts=") + QString::number(parts.size()),
        QStringLiteral("part_t=") + partT.join(QLatin1Char(',')),
    };
    return lines.join(QLatin1Char('\n'));
}

// Lower-case hex SHA-256 of the UTF-8 canonical text; isCurrentFor compares it with meta_sha256 as
// plain text.
QString foldMetaHash(const QJsonObject& module, qint64 partIndex) {
    return QString::fromLatin1(
        QCryptographicHash::hash(foldMetaCanonical(module, partIndex).toUtf8(), QCryptographicHash::Sha256)
            .toHex());
}
