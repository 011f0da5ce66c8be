// Posing fold specifications: hinge frames, stages, corner gussets, assembly phases, front yaw.

#include "geometry/fold3d_kinematics.h"

#include "fold_fixtures.h"

#include <QJsonArray>
#include <QTest>

#include <cmath>

using foldfx::json;
using namespace fold_math;

namespace {

constexpr double kPi = 3.14159265358979323846;

bool near(const FoldVec3& a, const FoldVec3& b, double eps = 1e-9) {
    return std::abs(a[0] - b[0]) <= eps && std::abs(a[1] - b[1]) <= eps && std::abs(a[2] - b[2]) <= eps;
}

QByteArray show(const FoldVec3& v) {
    return QStringLiteral("(%1, %2, %3)")
        .arg(v[0], 0, 'g', 12)
        .arg(v[1], 0, 'g', 12)
        .arg(v[2], 0, 'g', 12)
        .toUtf8();
}

#define COMPARE_POINT(actual, expected)                                                                      \
    QVERIFY2(near((actual), (expected)), show(actual) + " != " + show(expected))

Fold3dSpec specOf(const QJsonObject& doc) {
    return Fold3dSpec::fromJson(doc);
}

// A base and one flap hinged along y = 10 from x = 0 to x = 10 (axis +X), four stages.
QJsonObject flapDocument(const char* flapExtra = "") {
    const QByteArray text = QByteArray(R"({"schema": "velpora.fold3d/1", "status": "auto", "stage_count": 4,
        "orientation": {"quaternion": [0, 0, 0, 1]},
        "panels": [
          {"id": "base", "outline": [[0, 0], [10, 0], [10, 10], [0, 10]]},
          {"id": "flap", "parent": "base", "hinge": [[0, 10], [10, 10]], "axis_angle_deg": 90, "stage": 1,
           "outline": [[0, 10], [10, 10], [10, 20], [0, 20]])") +
                            flapExtra + "}]}";
    return json(text.constData()).toObject();
}

// The lid of the box placed in stage 1 of 2: a quarter turn about +Y about its pivot, moved and lifted.
QJsonObject placedLid(const char* insertion) {
    QJsonObject doc = foldfx::boxDocument();
    const double s = std::sqrt(0.5);
    QJsonObject placement{{"root", "lid"},
                          {"stage", 1},
                          {"quaternion", QJsonArray{0, s, 0, s}},
                          {"translate_mm", json("[-200, 40, 0]")},
                          {"pivot_mm", json("[250, 0, 30]")},
                          {"lift_mm", json("[0, 50, 0]")}};
    if (*insertion)
        placement.insert("insertion_mm", json(insertion));
    doc.insert("assembly", QJsonArray{placement});
    return doc;
}

} // namespace

class FoldKinematicsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void matrixConventions();
    void flatNetAtZero();
    void hingeTurnsLinearlyInItsStage_data();
    void hingeTurnsLinearlyInItsStage();
    void gussetAngle_data();
    void gussetAngle();
    void gussetIsPosedByItsMotion();
    void placementPhases_data();
    void placementPhases();
    void withoutStagesNothingTurns();
    void unstagedPanelStaysCoplanar();
    void zeroLengthHingeDoesNotTurn();
    void documentOrderDoesNotMatter();
    void frontYawTurnsTheModel();
    void heightAlongPanelNormal();
};

void FoldKinematicsTest::matrixConventions() {
    // A·B applies B first.
    const FoldMat34 turnZ = axisAngle({0, 0, 1}, kPi / 2);
    COMPARE_POINT(applyM(mul34(translation(1, 2, 3), turnZ), {1, 0, 0}), (FoldVec3{1, 3, 3}));
    COMPARE_POINT(applyM(mul34(turnZ, translation(1, 2, 3)), {1, 0, 0}), (FoldVec3{-2, 2, 3}));
    // Right-hand rule about +Z; quaternions are [x, y, z, w].
    const double s = std::sqrt(0.5);
    const FoldMat34 q = fromQuat({0, 0, s, s});
    COMPARE_POINT(applyM(q, {1, 0, 0}), (FoldVec3{0, 1, 0}));
    for (int i = 0; i < 12; ++i)
        QVERIFY(std::abs(q[size_t(i)] - turnZ[size_t(i)]) < 1e-12);
    // Partial turns take the shorter way and stop at the ends.
    const FoldQuat half = scaleQuat({0, -s, 0, -s}, 0.5); // the same quarter turn about +Y, negated
    COMPARE_POINT(applyM(fromQuat(half), {1, 0, 0}), (FoldVec3{s, 0, -s}));
    QCOMPARE(scaleQuat({0, s, 0, s}, 0), (FoldQuat{0, 0, 0, 1}));
    QCOMPARE(scaleQuat({0, s, 0, s}, 1.2), (FoldQuat{0, s, 0, s}));
    QCOMPARE(scaleQuat({0, 0, 0, -1}, 0.5), (FoldQuat{0, 0, 0, 1}));
}

void FoldKinematicsTest::flatNetAtZero() {
    // Pivot heights and a non-trivial orientation must not lift the flat net.
    QJsonObject doc = foldfx::patchedAll(foldfx::boxDocument(),
                                         R"([["panels/1/pivot_y_mm", 3], ["panels/6/pivot_y_mm", -1.5],
                                            ["orientation/quaternion", [0.6, 0, 0, 0.8]]])");
    const Fold3dKinematics kin(specOf(doc));
    const Fold3dPoses poses = kin.pose(0, false);
    QCOMPARE(poses.size(), 8);
    for (auto it = poses.cbegin(); it != poses.cend(); ++it) {
        const FoldMat34& m = it.value();
        QVERIFY2(m[0] == 1 && m[5] == 1 && m[10] == 1 && m[1] == 0 && m[2] == 0 && m[4] == 0 && m[6] == 0 &&
                     m[8] == 0 && m[9] == 0,
                 qPrintable(it.key()));
    }
    for (const Fold3dPanel& p : kin.spec().panels())
        for (const FoldPoint& pt : p.outline)
            COMPARE_POINT(kin.worldPoint(poses, p.id, pt, 0), (FoldVec3{pt.x, 0, pt.y}));
    // With the root the whole net is turned by the orientation.
    const Fold3dPoses rooted = kin.pose(0);
    COMPARE_POINT(kin.worldPoint(rooted, "front", {0, 100}, 0),
                  applyM(fromQuat({0.6, 0, 0, 0.8}), {0, 0, 100}));
}

void FoldKinematicsTest::hingeTurnsLinearlyInItsStage_data() {
    QTest::addColumn<double>("t");
    QTest::addColumn<double>("turnedDeg");
    QTest::newRow("before its stage") << 0.1 << 0.0;
    QTest::newRow("stage start") << 0.25 << 0.0;
    QTest::newRow("quarter of stage") << 0.3125 << 22.5;
    QTest::newRow("middle of stage") << 0.375 << 45.0;
    QTest::newRow("stage end") << 0.5 << 90.0;
    QTest::newRow("after its stage") << 0.9 << 90.0;
    QTest::newRow("beyond 1") << 1.5 << 90.0;
    QTest::newRow("below 0") << -0.5 << 0.0;
    QTest::newRow("not a number") << std::nan("") << 0.0;
}

void FoldKinematicsTest::hingeTurnsLinearlyInItsStage() {
    QFETCH(double, t);
    QFETCH(double, turnedDeg);
    const Fold3dKinematics kin(specOf(flapDocument()));
    const Fold3dPoses poses = kin.pose(t, false);
    if (std::isnan(t))
        t = 0; // posed as the start; worldPoint's layer offset is read at the same progress
    // (5, 20) lies 10 mm beyond the hinge; turning about +X by θ takes it to (5, -10 sin θ, 10 + 10 cos θ).
    const double th = turnedDeg * kPi / 180;
    COMPARE_POINT(kin.worldPoint(poses, "flap", {5, 20}, t),
                  (FoldVec3{5, -10 * std::sin(th), 10 + 10 * std::cos(th)}));
}

void FoldKinematicsTest::gussetAngle_data() {
    QTest::addColumn<double>("fullDeg");
    QTest::addColumn<double>("t");
    QTest::addColumn<double>("expectedDeg");
    // Two stages: raise in stage 0 (t 0 .. 0.5), settle in stage 1 (t 0.5 .. 1).
    QTest::newRow("180 at start") << 180.0 << 0.0 << 0.0;
    QTest::newRow("180 mid raise") << 180.0 << 0.25 << 90.0;
    QTest::newRow("180 end raise") << 180.0 << 0.5 << 135.0;
    QTest::newRow("180 mid settle") << 180.0 << 0.75 << 157.5;
    QTest::newRow("180 end settle") << 180.0 << 1.0 << 180.0;
    QTest::newRow("-90 mid raise") << -90.0 << 0.25 << -90.0;
    QTest::newRow("-90 end raise") << -90.0 << 0.5 << -135.0;
    QTest::newRow("-90 end settle") << -90.0 << 1.0 << -90.0;
    QTest::newRow("90 mid settle") << 90.0 << 0.75 << 112.5;
    QTest::newRow("zero angle") << 0.0 << 0.6 << 0.0;
}

void FoldKinematicsTest::gussetAngle() {
    QFETCH(double, fullDeg);
    QFETCH(double, t);
    QFETCH(double, expectedDeg);
    const Fold3dMotion motion{0, 1};
    QVERIFY(std::abs(motion.angle(2, fullDeg * kPi / 180, t) * 180 / kPi - expectedDeg) < 1e-9);
}

void FoldKinematicsTest::gussetIsPosedByItsMotion() {
    // wingQ (axis -180) hangs from the front wall, which is fully up at t = 0.5; there the wing
    // stands at -135 degrees relative to the wall.
    const Fold3dKinematics kin(specOf(foldfx::boxDocument()));
    const Fold3dPoses poses = kin.pose(0.5, false);
    const FoldMat34 expected =
        mul34(poses["front"], mul34(translation(0, 0, 0), axisAngle({0, 0, 1}, -135 * kPi / 180)));
    // The wing's hinge runs from (0, 60) to (0, 100), the front wall's from (0, 60): both frames share the
    // origin.
    for (int i = 0; i < 12; ++i)
        QVERIFY2(std::abs(poses["wingQ"][size_t(i)] - expected[size_t(i)]) < 1e-9,
                 qPrintable(QString::number(i)));
}

void FoldKinematicsTest::placementPhases_data() {
    QTest::addColumn<QString>("insertion");
    QTest::addColumn<double>("t");
    QTest::addColumn<double>("pivotX");
    QTest::addColumn<double>("pivotY");
    QTest::addColumn<double>("pivotZ");
    QTest::addColumn<double>("turnedDeg");
    // The lid's stage is 1 of 2: f = 2t - 1.
    QTest::newRow("before its stage") << "" << 0.5 << 250.0 << 0.0 << 30.0 << 0.0;
    QTest::newRow("lifting") << "" << 0.5 + 1.0 / 12 << 250.0 << 25.0 << 30.0 << 0.0; // f = 1/6: 3f = 0.5
    QTest::newRow("half way: lifted, half moved, half turned") << "" << 0.75 << 150.0 << 70.0 << 30.0 << 45.0;
    QTest::newRow("in place, lift gone") << "" << 1.0 << 50.0 << 40.0 << 30.0 << 90.0;
    QTest::newRow("insertion: lifted only") << "[0, 0, 8]" << 0.625 << 250.0 << 50.0 << 30.0 << 0.0;
    QTest::newRow("insertion: moved and pushed in") << "[0, 0, 8]" << 0.75 << 50.0 << 90.0 << 38.0 << 90.0;
    QTest::newRow("insertion: lowered, still in") << "[0, 0, 8]" << 0.875 << 50.0 << 40.0 << 38.0 << 90.0;
    QTest::newRow("insertion: drawn back") << "[0, 0, 8]" << 1.0 << 50.0 << 40.0 << 30.0 << 90.0;
}

void FoldKinematicsTest::placementPhases() {
    QFETCH(QString, insertion);
    QFETCH(double, t);
    QFETCH(double, pivotX);
    QFETCH(double, pivotY);
    QFETCH(double, pivotZ);
    QFETCH(double, turnedDeg);
    const Fold3dKinematics kin(specOf(placedLid(insertion.toUtf8().constData())));
    const Fold3dPoses poses = kin.pose(t, false);
    const FoldVec3 pivot{pivotX, pivotY, pivotZ};
    COMPARE_POINT(kin.worldPoint(poses, "lid", {250, 30}, t), pivot);
    // 10 mm along +X from the pivot, turned about +Y.
    const double th = turnedDeg * kPi / 180;
    COMPARE_POINT(kin.worldPoint(poses, "lid", {260, 30}, t),
                  (FoldVec3{pivotX + 10 * std::cos(th), pivotY, pivotZ - 10 * std::sin(th)}));
}

void FoldKinematicsTest::withoutStagesNothingTurns() {
    QJsonObject doc = flapDocument(R"(, "layer_offset_mm": 1.5)");
    doc = foldfx::patchedAll(doc, R"([["stage_count", 0], ["panels/1/stage", "$remove"],
        ["assembly", [{"root": "base", "stage": -1, "quaternion": [0, 1, 0, 0], "translate_mm": [5, 5, 5]}]]])");
    const Fold3dKinematics kin(specOf(doc));
    for (double t : {0.0, 0.5, 1.0}) {
        const Fold3dPoses poses = kin.pose(t, false);
        COMPARE_POINT(kin.worldPoint(poses, "flap", {5, 20}, t), (FoldVec3{5, 1.5, 20}));
        COMPARE_POINT(kin.worldPoint(poses, "base", {5, 5}, t), (FoldVec3{5, 0, 5}));
        QCOMPARE(kin.meshOffset("flap", t), 1.5);
    }
}

void FoldKinematicsTest::unstagedPanelStaysCoplanar() {
    // The back wall loses its stage. A layer offset of a staged
    // panel grows with its stage; one without a stage is in full from the start.
    QJsonObject doc = foldfx::patchedAll(foldfx::boxDocument(),
                                         R"([["panels/2/stage", "$remove"], ["panels/2/layer_offset_mm", 0.5],
                                            ["panels/4/layer_offset_mm", 2]])");
    const Fold3dKinematics kin(specOf(doc));
    for (double t : {0.0, 0.3, 1.0}) {
        const Fold3dPoses poses = kin.pose(t, false);
        COMPARE_POINT(kin.worldPoint(poses, "back", {50, -40}, t), (FoldVec3{50, 0.5, -40}));
    }
    QCOMPARE(kin.meshOffset("right", 0), 0.0);
    QCOMPARE(kin.meshOffset("right", 0.25), 1.0); // smooth(0.5) = 0.5
    QCOMPARE(kin.meshOffset("right", 1), 2.0);
}

void FoldKinematicsTest::zeroLengthHingeDoesNotTurn() {
    const QJsonObject doc = foldfx::patched(flapDocument(), "panels/1/hinge", json("[[0, 10], [0, 10]]"));
    const Fold3dKinematics kin(specOf(doc));
    const Fold3dPoses poses = kin.pose(1, false);
    COMPARE_POINT(kin.worldPoint(poses, "flap", {5, 20}, 1), (FoldVec3{5, 0, 20}));
}

void FoldKinematicsTest::documentOrderDoesNotMatter() {
    const QJsonObject doc = foldfx::boxDocument();
    QJsonArray reversed;
    for (const QJsonValue& p : doc.value("panels").toArray())
        reversed.prepend(p);
    QJsonObject other = doc;
    other.insert("panels", reversed);
    const Fold3dKinematics a(specOf(doc), 0.4), b(specOf(other), 0.4);
    for (double t : {0.2, 0.6, 0.95})
        QCOMPARE(a.pose(t), b.pose(t));
}

void FoldKinematicsTest::frontYawTurnsTheModel() {
    const FoldQuat q{0.6, 0, 0, 0.8};
    QCOMPARE(yawQuaternion(q, 0), q);
    QJsonObject doc =
        foldfx::patched(foldfx::boxDocument(), "orientation/quaternion", json("[0.6, 0, 0, 0.8]"));
    const Fold3dKinematics plain(specOf(foldfx::boxDocument()), kPi / 2);
    // Its -X side comes to face +Z.
    COMPARE_POINT(applyM(plain.root(), {-1, 0, 0}), (FoldVec3{0, 0, 1}));
    // The yaw is applied after the orientation.
    const Fold3dKinematics turned(specOf(doc), 0.7);
    const FoldMat34 expected = mul34(axisAngle({0, 1, 0}, 0.7), fromQuat(q));
    for (int i = 0; i < 12; ++i)
        QVERIFY(std::abs(turned.root()[size_t(i)] - expected[size_t(i)]) < 1e-12);
    const Fold3dKinematics unturned(specOf(doc), 0);
    QCOMPARE(unturned.root(), fromQuat(q));
}

void FoldKinematicsTest::heightAlongPanelNormal() {
    const Fold3dKinematics kin(specOf(foldfx::boxDocument()));
    const Fold3dPoses poses = kin.pose(1);
    const FoldMat34& m = poses["front"];
    const FoldVec3 a = kin.worldPoint(poses, "front", {30, 80}, 1);
    const FoldVec3 b = kin.worldPoint(poses, "front", {30, 80}, 1, 2);
    COMPARE_POINT((FoldVec3{b[0] - a[0], b[1] - a[1], b[2] - a[2]}),
                  (FoldVec3{2 * m[1], 2 * m[5], 2 * m[9]}));
    // The folded wall stands upright: its normal is horizontal.
    QVERIFY(std::abs(m[5]) < 1e-12);
}

QTEST_GUILESS_MAIN(FoldKinematicsTest)
#include "fold3d_kinematics_test.moc"
