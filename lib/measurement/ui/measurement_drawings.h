#pragma once

#include "measurement/measurement_records.h"

#include <QColor>
#include <QJsonObject>
#include <QSizeF>
#include <QString>
#include <QWidget>

#include <optional>

class QPainter;

// The drawings of a material measurement: one press sheet with its pieces, the cut contour of one
// piece with its overall size, and the legend of the sheet's marks. The paint functions draw into
// any canvas (a widget or an image) of the given size in logical pixels.
namespace measurement {

// The marks shared by the drawings and the legend.
namespace drawing {
inline const QColor sheetFill{0xF1, 0xF5, 0xF9};
inline const QColor sheetEdge{0xCF, 0xD5, 0xE0};
inline const QColor usableFill{0xFF, 0xFF, 0xFF};
inline const QColor usableEdge{0xD9, 0x77, 0x06};
inline const QColor hatch{0x94, 0xA3, 0xB8};
inline const QColor envelope{0x93, 0xC5, 0xFD};
inline const QColor pieceFill{0xBF, 0xDB, 0xFE};
inline const QColor pieceEdge{0x1D, 0x4E, 0xD8};
inline const QColor dimension{0x5A, 0x64, 0x78};
} // namespace drawing

// The sheet centred and scaled to leave 8 px along the tighter axis; nothing for a sheet without
// size. Pieces are drawn in their cut box (else their envelope), turned by their rotation.
void paintSheetLayout(QPainter& painter, const QSizeF& size, const MeasuredSheetLayout& layout,
                      const std::optional<QJsonObject>& outline);
// The contour scaled to leave 26 px along the tighter axis, with its width and height dimensioned
// in millimetres, and the label at the top left corner when given.
void paintOutline(QPainter& painter, const QSizeF& size, const std::optional<QJsonObject>& outline,
                  const QString& label = {});
// The waste swatch of the legend.
void paintHatchSwatch(QPainter& painter, const QSizeF& size);

// A widget that paints one sheet layout.
class SheetLayoutView : public QWidget {
    Q_OBJECT
public:
    explicit SheetLayoutView(QWidget* parent = nullptr);
    void setLayoutData(const MeasuredSheetLayout& layout, const std::optional<QJsonObject>& outline);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    MeasuredSheetLayout layout_;
    std::optional<QJsonObject> outline_;
};

// A widget that paints one contour.
class OutlineView : public QWidget {
    Q_OBJECT
public:
    explicit OutlineView(QWidget* parent = nullptr);
    void setOutline(const std::optional<QJsonObject>& outline, const QString& label);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::optional<QJsonObject> outline_;
    QString label_;
};

// Four swatches with their labels: piece, waste, machine margin, layout envelope.
class LayoutLegend : public QWidget {
    Q_OBJECT
public:
    LayoutLegend(const QString& piece, const QString& waste, const QString& margin, const QString& envelope,
                 QWidget* parent = nullptr);
};

} // namespace measurement
