#pragma once

#include "ui/vp.h"

#include <QColor>
#include <QFont>
#include <QLinearGradient>
#include <QPalette>
#include <QRectF>
#include <QString>

class QApplication;
class QLabel;
class QPainter;
class QPushButton;
class QWidget;

// The application's one visual theme: palette, fonts, input borders and filled buttons.
// applyTheme() is called once on the QApplication; every widget made later inherits it.
namespace VP {

// An outlined input border: corners rounded 10, a line of one colour and width.
struct FieldBorder {
    QColor color;
    qreal width = 1.2;
    qreal radius = inputRadius;
    bool operator==(const FieldBorder&) const = default;
};

FieldBorder fieldBorder(const QColor& color, qreal width);
// The border of a text input in one state (the table of input states of the theme).
FieldBorder textFieldBorder(bool enabled, bool focused, bool error);
// The border of a custom-drawn input box: 1.6 in the primary colour when focused, else 1.2 grey.
FieldBorder fieldOutline(bool focused);
// Strokes `border` inside `rect` (the line stays within the rectangle).
void paintFieldBorder(QPainter& painter, const QRectF& rect, const FieldBorder& border);

// The interface font at a pixel size and weight.
QFont font(int pixelSize = 14, QFont::Weight weight = QFont::Normal);

// Sets the text colour of a label (or any widget that draws WindowText).
void setTextColor(QWidget* widget, const QColor& color);
// A label that shows `text` as plain text (never rich text) in the given size, weight and colour.
QLabel* plainLabel(const QString& text, int pixelSize, QFont::Weight weight, const QColor& color,
                   QWidget* parent = nullptr);
// A one-pixel horizontal line in the divider colour.
QWidget* makeDivider(QWidget* parent = nullptr);
QPalette palette();
QString styleSheet();
void applyTheme(QApplication& app);

// Marks a text input as holding an error (red border); the style updates at once.
void setFieldError(QWidget* field, bool error);
bool fieldError(const QWidget* field);
// Gives a button the filled primary look (blue background, white content).
void makeFilled(QPushButton* button);

// The brand's diagonal gradient from primary (top left) to violet (bottom right) over `rect`.
QLinearGradient brandGradient(const QRectF& rect);

// Dynamic property names used by the style sheet.
inline constexpr const char* errorProperty = "vpError";
inline constexpr const char* filledProperty = "vpFilled";

} // namespace VP
