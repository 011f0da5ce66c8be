/*
 * Computes the 3-D pose of every panel of a validated fold specification at a fold progress t. The
 * constructor flattens the panel tree into a node list with parents before children. It turns each
 * hinge into a unit axis in the net plane, links each root to its assembly placement, and fixes
 * the root matrix from the document orientation and the front yaw. poseInto walks the nodes once
 * in that order, multiplying each parent's world matrix by a local matrix built from the hinge
 * turn and the placement motion. pose keys the result by panel id, and worldPoint maps net points
 * through such a pose.
 */
#include "geometry/fold3d_kinematics.h"

#include <cmath>

namespace fold_math {

FoldMat34 identity() {
    return {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0};
}

FoldMat34 translation(double x, double y, double z) {
    return {1, 0, 0, x, 0, 1, 0, y, 0, 0, 1, z};
}

// Treats each 3x4 matrix as a 4x4 with an implicit bottom row [0 0 0 1]. The rotation columns and
// b's translation column are multiplied by a's rotation rows, then a's own translation is added.
// The result applies b first and a second.
FoldMat34 mul34(const FoldMat34& a, const FoldMat34& b) {
    FoldMat34 r;
    for (int i = 0; i < 3; ++i) {
        const double a0 = a[size_t(4 * i)], a1 = a[size_t(4 * i + 1)], a2 = a[size_t(4 * i + 2)];
        for (int j = 0; j < 4; ++j)
            r[size_t(4 * i + j)] = a0 * b[size_t(j)] + a1 * b[size_t(4 + j)] + a2 * b[size_t(8 + j)];
        r[size_t(4 * i + 3)] += a[size_t(4 * i + 3)];
    }
    return r;
}

// Treats p as a point: the translation column is always added.
FoldVec3 applyM(const FoldMat34& m, const FoldVec3& p) {
    return {m[0] * p[0] + m[1] * p[1] + m[2] * p[2] + m[3], m[4] * p[0] + m[5] * p[1] + m[6] * p[2] + m[7],
            m[8] * p[0] + m[9] * p[1] + m[10] * p[2] + m[11]};
}

// Rotation matrix of a unit quaternion [x, y, z, w], with zero translation.
FoldMat34 fromQuat(const FoldQuat& q) {
    const double x = q[0], y = q[1], z = q[2], w = q[3];
    return {1 - 2 * (y * y + z * z), 2 * (x * y - w * z),     2 * (x * z + w * y),     0,
            2 * (x * y + w * z),     1 - 2 * (z * z + x * x), 2 * (y * z - w * x),     0,
            2 * (x * z - w * y),     2 * (y * z + w * x),     1 - 2 * (x * x + y * y), 0};
}

// Builds the quaternion (axis·sin(angle/2), cos(angle/2)). The axis is expected to be unit length.
// The zero axis gives the identity whatever the angle, because every off-diagonal term then
// vanishes.
FoldMat34 axisAngle(const FoldVec3& axis, double angle) {
    const double s = std::sin(angle / 2);
    return fromQuat({axis[0] * s, axis[1] * s, axis[2] * s, std::cos(angle / 2)});
}

// Scales the turn from the identity. Flipping q to w >= 0 picks the shorter of the two equal
// rotations. phi = atan2(|v|, w) is half the full angle, and the result keeps the axis while
// turning by phi·s. Example: a 90° turn about Z has w = cos 45°, so phi = 45°; with s = 0.5, phi·s
// = 22.5°, which is a 45° turn. A vector part below 1e-12 counts as no turn.
FoldQuat scaleQuat(const FoldQuat& q, double s) {
    if (s >= 1)
        return q;
    if (s <= 0)
        return {0, 0, 0, 1};
    FoldQuat v = q;
    if (v[3] < 0)
        v = {-v[0], -v[1], -v[2], -v[3]};
    const double e = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    if (e < 1e-12)
        return {0, 0, 0, 1};
    const double phi = std::atan2(e, v[3]);
    const double k = std::sin(phi * s) / e;
    return {v[0] * k, v[1] * k, v[2] * k, std::cos(phi * s)};
}

double clamp01(double v) {
    // A progress that is not a number counts as the start.
    return !(v > 0) ? 0.0 : (v > 1 ? 1.0 : v);
}

// Smoothstep: 0 at u = 0, 0.5 at u = 0.5 and 1 at u = 1, with zero slope at both ends. Callers
// clamp u to [0, 1] first.
double smooth(double u) {
    return u * u * (3 - 2 * u);
}

} // namespace fold_math

using namespace fold_math;

// Left-multiplies q by (0, sin(yaw/2), 0, cos(yaw/2)), written out term by term, so the yaw about
// +Y acts after q.
FoldQuat yawQuaternion(const FoldQuat& q, double yaw) {
    if (yaw == 0)
        return q;
    const double s = std::sin(yaw / 2), c = std::cos(yaw / 2);
    const double x = q[0], y = q[1], z = q[2], w = q[3];
    return {c * x + s * z, c * y + s * w, c * z - s * x, c * w - s * y};
}

// The spec is moved in and kept, because localMatrix, meshOffsetOf and pose read stage counts,
// placements and panel ids from it on every call.
Fold3dKinematics::Fold3dKinematics(Fold3dSpec spec, double frontYaw)
    : m_spec(std::move(spec)), m_frontYaw(frontYaw) {
    const QList<Fold3dPanel>& panels = m_spec.panels();
    // Panel id to index in spec().panels(), used to follow parent links before their nodes exist.
    QHash<QString, int> panelIndex;
    panelIndex.reserve(panels.size());
    for (int i = 0; i < int(panels.size()); ++i)
        panelIndex.insert(panels.at(i).id, i);
    // Assembly placement index by the root panel it moves.
    QHash<QString, int> placementOf;
    for (int i = 0; i < int(m_spec.placements().size()); ++i)
        placementOf.insert(m_spec.placements().at(i).root, i); // a later one replaces an earlier one

    m_nodes.reserve(size_t(panels.size()));
    m_index.reserve(panels.size());
    constexpr double kPi = 3.14159265358979323846;
    // Parents are placed before their children. Iterative, so that a long chain of panels
    // cannot exhaust the stack; the validated tree has no cycles.
    std::vector<int> chain;
    // Each start climbs parent links until it reaches a root or a panel that already has a node,
    // recording the chain. The chain is then built in reverse, so a parent's node always exists
    // before its child's. Each panel is placed exactly once over all starts. A parent id not found
    // in panelIndex ends the climb as if at a root.
    for (int start = 0; start < int(panels.size()); ++start) {
        chain.clear();
        for (int cur = start; cur >= 0 && !m_index.contains(panels.at(cur).id);) {
            chain.push_back(cur);
            const auto& parent = panels.at(cur).parent;
            cur = parent ? panelIndex.value(*parent, -1) : -1;
        }
        for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
            const Fold3dPanel& p = panels.at(*it);
            Node n;
            n.panel = *it;
            n.layerOffsetMm = p.layerOffsetMm;
            n.pivotYMm = p.pivotYMm;
            // A stage outside [0, stageCount) becomes -1. localMatrix only turns a hinge for stage
            // >= 0.
            n.stage = (p.stage >= 0 && p.stage < m_spec.stageCount()) ? p.stage : -1;
            n.motion = p.motion;
            // Only a panel with both a parent and a hinge is attached. It copies the parent's
            // origin and pivot height so that localMatrix can place the hinge relative to the
            // parent's frame.
            if (p.parent && p.hinge) {
                const Node& parent = m_nodes[size_t(m_index.value(*p.parent))];
                n.parent = m_index.value(*p.parent);
                n.origin = (*p.hinge)[0];
                n.parentOrigin = parent.origin;
                n.parentPivotYMm = parent.pivotYMm;
                // The hinge direction in the net plane becomes a unit 3-D axis, with net y mapped
                // to Z. Example: a hinge from (0, 0) to (3, 4) gives len = 5 and axis (0.6, 0,
                // 0.8).
                const double dx = (*p.hinge)[1].x - (*p.hinge)[0].x;
                const double dy = (*p.hinge)[1].y - (*p.hinge)[0].y;
                double len = std::sqrt(dx * dx + dy * dy);
                if (len == 0)
                    len = 1; // a zero-length hinge gives the zero axis: no rotation
                n.axis = FoldVec3{dx / len, 0, dy / len};
                // The full turn, in radians, reached when the node's stage ends.
                n.angle = p.axisAngleDeg * kPi / 180;
            } else {
                // A root gets the placement that names it, or -1 if none does.
                n.placement = placementOf.value(p.id, -1);
            }
            m_index.insert(p.id, int(m_nodes.size()));
            m_nodes.push_back(n);
        }
    }
    m_root = fromQuat(yawQuaternion(m_spec.orientation(), m_frontYaw));
}

// Local frame of a node relative to its parent. It applies a translation from the parent's hinge
// origin to this one (net x to X, pivot heights to Y, net y to Z), then the hinge turn. For a
// placed root, the assembly motion is multiplied on the left.
FoldMat34 Fold3dKinematics::localMatrix(const Node& node, double t) const {
    const qint64 stageCount = m_spec.stageCount();
    const double n = double(stageCount);
    FoldMat34 local = translation(node.origin.x - node.parentOrigin.x, node.pivotYMm - node.parentPivotYMm,
                                  node.origin.y - node.parentOrigin.y);
    if (node.axis && node.stage >= 0) {
        // g is the progress within the node's own stage. With 4 stages and t = 0.6, n·t = 2.4: a
        // stage-2 node is 0.4 of the way through its turn, a stage-1 node is done and a stage-3
        // node has not started. With zero stages nothing turns.
        const double g = stageCount >= 1 ? clamp01(n * t - double(node.stage)) : 0.0;
        // A node with a motion gets its angle from Fold3dMotion::angle, which works on the raw t
        // over its own raise and settle stages. Otherwise the turn grows linearly with g.
        const double turn = node.motion ? node.motion->angle(stageCount, node.angle, t) : node.angle * g;
        local = mul34(local, axisAngle(*node.axis, turn));
    }
    if (node.placement >= 0) {
        const Fold3dPlacement& pl = m_spec.placements().at(node.placement);
        const double f = stageCount >= 1 ? clamp01(n * t - double(pl.stage)) : 0.0;
        double lift, move, lower, withdraw;
        // Without insertion, the placement's stage is split into three equal phases: lift, move
        // and lower. With insertion, a fourth phase withdraws the insertion offset. Example: f =
        // 0.5 without insertion gives lift = 1, move = smooth(0.5) = 0.5 and lower = 0.
        if (!pl.insertionMm) {
            lift = smooth(clamp01(3 * f));
            move = smooth(clamp01(3 * f - 1));
            lower = smooth(clamp01(3 * f - 2));
            withdraw = 0;
        } else {
            lift = smooth(clamp01(4 * f));
            move = smooth(clamp01(4 * f - 1));
            lower = smooth(clamp01(4 * f - 2));
            withdraw = smooth(clamp01(4 * f - 3));
        }
        const FoldVec3 ins = pl.insertionMm.value_or(FoldVec3{0, 0, 0});
        FoldVec3 offset;
        // The lift rises during the lift phase and is taken back during the lower phase, so it is
        // zero at f = 1. The insertion offset rides along with move and is removed by withdraw.
        // Only translateMm remains at the end.
        for (size_t i = 0; i < 3; ++i)
            offset[i] = pl.pivotMm[i] + pl.translateMm[i] * move + pl.liftMm[i] * (lift - lower) +
                        ins[i] * (move - withdraw);
        // The placement rotation grows with move, from the identity up to the full quaternion.
        const FoldMat34 turn = fromQuat(scaleQuat(pl.quaternion, move));
        // Turns about pivotMm: shift the pivot to the origin, rotate, then shift to pivot plus
        // offset. All of this acts after the node's own local matrix.
        local = mul34(mul34(mul34(translation(offset[0], offset[1], offset[2]), turn),
                            translation(-pl.pivotMm[0], -pl.pivotMm[1], -pl.pivotMm[2])),
                      local);
    }
    return local;
}

// One pass in node order is enough, because parents come before children: out[parent] is already
// final when a child reads it. Roots start from either the root orientation or the identity.
void Fold3dKinematics::poseInto(double t, bool withRoot, std::vector<FoldMat34>& out) const {
    out.resize(m_nodes.size());
    const FoldMat34 rootBase = withRoot ? m_root : identity();
    for (size_t i = 0; i < m_nodes.size(); ++i) {
        const Node& node = m_nodes[i];
        // base may refer into out. It stays valid because out is resized only before the loop.
        const FoldMat34& base = node.parent >= 0 ? out[size_t(node.parent)] : rootBase;
        out[i] = mul34(base, localMatrix(node, t));
    }
}

// Keys poseInto's matrices by panel id, using each node's panel index.
Fold3dPoses Fold3dKinematics::pose(double t, bool withRoot) const {
    std::vector<FoldMat34> matrices;
    poseInto(t, withRoot, matrices);
    Fold3dPoses poses;
    poses.reserve(qsizetype(m_nodes.size()));
    const QList<Fold3dPanel>& panels = m_spec.panels();
    for (size_t i = 0; i < m_nodes.size(); ++i)
        poses.insert(panels.at(m_nodes[i].panel).id, matrices[i]);
    return poses;
}

// The surface offset eases in with smooth over the node's stage and reaches the full layerOffsetMm
// when that stage ends. A zero offset skips the arithmetic.
double Fold3dKinematics::meshOffsetOf(const Node& node, double t) const {
    const double a = node.layerOffsetMm;
    if (a == 0)
        return 0;
    return a * smooth(clamp01(double(m_spec.stageCount()) * t - double(node.stage)));
}

double Fold3dKinematics::meshOffset(const QString& panelId, double t) const {
    const int i = nodeIndex(panelId);
    return i < 0 ? 0.0 : meshOffsetOf(m_nodes[size_t(i)], t);
}

// Moves the net point into the panel's local frame, relative to its hinge origin. The height is
// the mesh offset minus the pivot height plus y. The panel's world matrix is then applied.
FoldVec3 Fold3dKinematics::worldPoint(const Fold3dPoses& poses, const QString& panelId, FoldPoint p, double t,
                                      double y) const {
    const int i = nodeIndex(panelId);
    const auto pose = poses.constFind(panelId);
    if (i < 0 || pose == poses.cend())
        return {p.x, y, p.y}; // not a panel of this specification: the caller broke the contract
    const Node& node = m_nodes[size_t(i)];
    return applyM(*pose,
                  {p.x - node.origin.x, meshOffsetOf(node, t) - node.pivotYMm + y, p.y - node.origin.y});
}
