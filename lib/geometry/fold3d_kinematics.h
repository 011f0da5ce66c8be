#pragma once

// Poses a validated fold specification in 3-D for a fold progress t from 0 (flat net) to 1
// (folded box). A net point (x, y) is the 3-D point (x, 0, y); Y is the height above the net.
// Transforms are affine 3x4 matrices, row-major [r00 r01 r02 tx r10 r11 r12 ty r20 r21 r22 tz],
// applied to column vectors; A·B applies B first. Quaternions are [x, y, z, w]. Angles are radians.

#include "geometry/fold3d_spec.h"

#include <QHash>
#include <QString>

#include <array>
#include <optional>
#include <vector>

using FoldMat34 = std::array<double, 12>;
// World matrix of every panel, by panel id.
using Fold3dPoses = QHash<QString, FoldMat34>;

namespace fold_math {
FoldMat34 identity();
FoldMat34 translation(double x, double y, double z);
FoldMat34 mul34(const FoldMat34& a, const FoldMat34& b);
FoldVec3 applyM(const FoldMat34& m, const FoldVec3& p);
FoldMat34 fromQuat(const FoldQuat& q);
FoldMat34 axisAngle(const FoldVec3& axis, double angle);
// A partial turn from the identity towards q (s in [0, 1]), the shorter way.
FoldQuat scaleQuat(const FoldQuat& q, double s);
double clamp01(double v);
double smooth(double u);
} // namespace fold_math

// The quaternion q turned by `yaw` about +Y (applied after q); a yaw of exactly 0 returns q.
FoldQuat yawQuaternion(const FoldQuat& q, double yaw);

class Fold3dKinematics {
public:
    // Takes a fold document that has passed validation.
    explicit Fold3dKinematics(Fold3dSpec spec, double frontYaw = 0);

    const Fold3dSpec& spec() const { return m_spec; }
    double frontYaw() const { return m_frontYaw; }
    const FoldMat34& root() const { return m_root; }

    // World matrix of every panel at progress t; with `withRoot` false the model's orientation
    // (and front yaw) is left out.
    Fold3dPoses pose(double t, bool withRoot = true) const;
    // The same into a vector in node order (see nodeIndex), without allocating once sized.
    void poseInto(double t, bool withRoot, std::vector<FoldMat34>& out) const;

    // The 3-D point of a net point of a panel, `y` millimetres above its drawn surface.
    // `poses` must come from pose() of this object at progress t.
    FoldVec3 worldPoint(const Fold3dPoses& poses, const QString& panelId, FoldPoint p, double t,
                        double y = 0) const;
    // Height offset of the panel's drawn surface at progress t.
    double meshOffset(const QString& panelId, double t) const;

    // Position of a panel in the node order of poseInto(); -1 for an unknown id.
    int nodeIndex(const QString& panelId) const { return m_index.value(panelId, -1); }
    int nodeCount() const { return int(m_nodes.size()); }

private:
    struct Node {
        int panel = 0;    // index into spec().panels()
        int parent = -1;  // node index of the parent, -1 for a root
        FoldPoint origin; // first hinge point, (0, 0) for a root
        FoldPoint parentOrigin;
        std::optional<FoldVec3> axis;
        double angle = 0;
        double layerOffsetMm = 0;
        double pivotYMm = 0;
        double parentPivotYMm = 0;
        qint64 stage = -1;
        std::optional<Fold3dMotion> motion;
        int placement = -1; // index into spec().placements()
    };

    FoldMat34 localMatrix(const Node& node, double t) const;
    double meshOffsetOf(const Node& node, double t) const;

    Fold3dSpec m_spec;
    double m_frontYaw = 0;
    std::vector<Node> m_nodes; // parents before children
    QHash<QString, int> m_index;
    FoldMat34 m_root;
};
