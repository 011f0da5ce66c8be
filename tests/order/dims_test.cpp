// Millimetre readers and writers of the order wizard, and the grids, gap and cut of a sheet split.

#include "order/dims.h"

#include "order/sheet_division.h"

#include <QJsonValue>
#include <QTest>

class DimsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void parseDim_data();
    void parseDim();
    void formatDim_data();
    void formatDim();
    void sentValues();
    void netTexts();
    void wholeNumbers_data();
    void wholeNumbers();
    void grids();
    void gapAndCut_data();
    void gapAndCut();
};

// parseDimMm trims blanks, takes a comma as the decimal mark and rounds half up to hundredths.
// Letters, negatives, empty text and an overflowing number all give 0.
void DimsTest::parseDim_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("mm");
    // " 12,345 " reads as 12.345, and the rounding to hundredths makes it 12.35.
    QTest::newRow("comma, blanks, rounded") << " 12,345 " << 12.35;
    QTest::newRow("letters") << "abc" << 0.0;
    QTest::newRow("negative") << "-5" << 0.0;
    QTest::newRow("empty") << "" << 0.0;
    QTest::newRow("half up to a hundredth") << "0.005" << 0.01;
    // 1e400 overflows a double to infinity, and an infinite result counts as unreadable, giving 0.
    QTest::newRow("infinite") << "1e400" << 0.0;
    QTest::newRow("plain") << "90" << 90.0;
}

void DimsTest::parseDim() {
    QFETCH(QString, text);
    QFETCH(double, mm);
    QCOMPARE(parseDimMm(text), mm);
}

// fmtDimMm prints at most two decimals and drops trailing zeros. So 12.346 becomes "12.35" and
// 0.004 becomes "0".
void DimsTest::formatDim_data() {
    QTest::addColumn<double>("mm");
    QTest::addColumn<QString>("text");
    QTest::newRow("whole") << 12.0 << "12";
    QTest::newRow("one decimal") << 12.5 << "12.5";
    QTest::newRow("two decimals") << 12.346 << "12.35";
    QTest::newRow("tiny") << 0.004 << "0";
    QTest::newRow("large") << 1234567.0 << "1234567";
    // 1234567.25 keeps every digit, unlike a six-significant-digit format, which would print it as
    // 1.23457e+06.
    QTest::newRow("no six-digit cut") << 1234567.25 << "1234567.25";
}

void DimsTest::formatDim() {
    QFETCH(double, mm);
    QFETCH(QString, text);
    QCOMPARE(fmtDimMm(mm), text);
}

void DimsTest::sentValues() {
    // Whole values go out as integers, others as decimals; nothing readable gives 0.
    QVERIFY(dimMmValue("90").isDouble());
    // A whole value turns into a LongLong variant, so it is sent as a JSON integer rather than as
    // 90.0.
    QCOMPARE(QJsonValue(dimMmValue("90")).toVariant().typeId(), QMetaType::LongLong);
    QCOMPARE(dimMmValue("90,5").toDouble(), 90.5);
    QCOMPARE(dimMmValue("").toDouble(), 0.0);
    // netMmValue rounds to one decimal: 305.25 becomes 305.3.
    QCOMPARE(netMmValue(305.25), 305.3);
}

void DimsTest::netTexts() {
    // netAreaCm2 gives whole square centimetres. 123.44 × 56.78 mm is about 7009 mm², which is
    // 70.09 cm² and prints as "70". 305.25 × 210 mm is 64102.5 mm², which prints as "641".
    QCOMPARE(netAreaCm2(123.44, 56.78), QStringLiteral("70"));
    QCOMPARE(netAreaCm2(305.25, 210), QStringLiteral("641"));
    QCOMPARE(schemeMm(305.25), QStringLiteral("305.3"));
    QCOMPARE(schemeMm(210), QStringLiteral("210"));
    QCOMPARE(fmtTrimmed(8.3333, 2), QStringLiteral("8.33"));
    QCOMPARE(fmtTrimmed(20.0, 2), QStringLiteral("20"));
}

// parseWholeNumber accepts a sign and blanks around the number. Decimals, blanks inside and empty
// text give 0. Unlike parseDimMm, it keeps negatives.
void DimsTest::wholeNumbers_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<qint64>("value");
    QTest::newRow("blanks around") << " 12 " << qint64(12);
    QTest::newRow("decimals") << "12.5" << qint64(0);
    QTest::newRow("blank inside") << "1 000" << qint64(0);
    QTest::newRow("negative") << "-3" << qint64(-3);
    QTest::newRow("empty") << "" << qint64(0);
}

void DimsTest::wholeNumbers() {
    QFETCH(QString, text);
    QFETCH(qint64, value);
    QCOMPARE(parseWholeNumber(text), value);
}

// divVariants(6) lists the grid presets for six parts, in the order that
// NewOrderViewState::setGridIndex walks through them. For 0 and 5 only the single 1×1 preset comes
// back. In gridPresetOf, the second argument picks among the presets of the first: for four parts,
// index 3 gives the same 2×2 that the state test gets at index 0.
void DimsTest::grids() {
    QCOMPARE(divVariants(0), (QList<GridPreset>{{1, 1}}));
    QCOMPARE(divVariants(5), (QList<GridPreset>{{1, 1}}));
    QCOMPARE(divVariants(6), (QList<GridPreset>{{3, 2}, {2, 3}, {6, 1}, {1, 6}}));
    QCOMPARE(gridPresetOf(4, 4), (GridPreset{4, 1}));
    QCOMPARE(gridPresetOf(4, 3), (GridPreset{2, 2}));
    QCOMPARE(gridPresetOf(2, 1), (GridPreset{1, 2}));
}

// The same text is read both as a gap in millimetres and as a cut in centimetres. Unreadable or
// empty text gives a gap of 2 and a cut of 0. A negative gives 0 for both.
void DimsTest::gapAndCut_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("gap");
    QTest::addColumn<double>("cut");
    QTest::newRow("letters") << "abc" << 2.0 << 0.0;
    QTest::newRow("empty") << "" << 2.0 << 0.0;
    QTest::newRow("negative") << "-3" << 0.0 << 0.0;
    // The gap stops at 50, while the cut is not capped: 75 cm becomes 750 mm.
    QTest::newRow("too large") << "75" << 50.0 << 750.0;
    QTest::newRow("comma") << "2,5" << 2.0 << 25.0;
    // The cut takes a comma decimal and multiplies by ten: 45,5 gives 455 mm.
    QTest::newRow("cut decimals") << "45,5" << 2.0 << 455.0;
    QTest::newRow("cut rounding") << "32.04" << 32.04 << 320.4;
}

void DimsTest::gapAndCut() {
    QFETCH(QString, text);
    QFETCH(double, gap);
    QFETCH(double, cut);
    QCOMPARE(gapMmOf(text), gap);
    QCOMPARE(cutMmOf(text), cut);
}

QTEST_GUILESS_MAIN(DimsTest)
#include "dims_test.moc"
