/*
 * Defines the application's look: colour, font and palette helpers, plus one style sheet built
 * from the same FieldBorder values that painted fields use, so drawn and styled borders match.
 * applyTheme installs the Fusion style, the palette, the default font and the sheet. The error and
 * filled states are dynamic properties that the sheet selects on; setFieldError and makeFilled set
 * them and re-polish the widget so the matching rules apply. The remaining helpers build labels
 * and dividers coloured through the palette.
 */
#include "ui/theme.h"

#include <QApplication>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QStyle>
#include <QStyleFactory>
#include <QWidget>

namespace VP {

namespace {

QString hex(const QColor& c) {
    // HexRgb gives "#RRGGBB" and drops any alpha.
    return c.name(QColor::HexRgb);
}

// Style sheets take whole pixels; the 1.2 lines become 1 and the 2.0 lines 2.
int px(qreal width) {
    // 1.6 rounds to 2, and the floor keeps any thin line at least 1 px wide.
    return std::max(1, qRound(width));
}

} // namespace

FieldBorder fieldBorder(const QColor& color, qreal width) {
    // Every field border shares the same corner radius.
    return FieldBorder{color, width, inputRadius};
}

// Disabled wins over error, and error wins over focus. An error border stays 1.2 until focused,
// then thickens to 2.0 like a normal focused border.
FieldBorder textFieldBorder(bool enabled, bool focused, bool error) {
    if (!enabled)
        return fieldBorder(inputBorderDisabled, 1.2);
    if (error)
        return fieldBorder(VP::error, focused ? 2.0 : 1.2);
    if (focused)
        return fieldBorder(inputBorderFocused, 2.0);
    return fieldBorder(inputBorder, 1.2);
}

FieldBorder fieldOutline(bool focused) {
    // The outline uses the primary colour at 1.6, unlike the focused text field border.
    return focused ? fieldBorder(primary, 1.6) : fieldBorder(VP::inputBorder, 1.2);
}

void paintFieldBorder(QPainter& painter, const QRectF& rect, const FieldBorder& border) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setPen(QPen(border.color, border.width));
    painter.setBrush(Qt::NoBrush);
    // A pen is centred on its path, so insetting by half the width keeps the whole stroke inside
    // rect; a 2.0 border is inset by 1.
    const qreal half = border.width / 2;
    painter.drawRoundedRect(rect.adjusted(half, half, -half, -half), border.radius, border.radius);
    painter.restore();
}

QFont font(int pixelSize, QFont::Weight weight) {
    QFont f;
    // The families are tried in order and the first one installed is used; the style hint is the
    // fallback when none is.
    f.setFamilies({QStringLiteral("Segoe UI Variable Text"), QStringLiteral("Segoe UI"),
                   QStringLiteral("Inter"), QStringLiteral("Noto Sans"), QStringLiteral("DejaVu Sans")});
    f.setStyleHint(QFont::SansSerif);
    f.setPixelSize(pixelSize);
    f.setWeight(weight);
    return f;
}

QPalette palette() {
    QPalette p;
    // One translucent dark shared by the three disabled text roles.
    const QColor faded = QColor(0x1A, 0x22, 0x33, 0x66);
    p.setColor(QPalette::Window, pageBackground);
    p.setColor(QPalette::WindowText, text);
    p.setColor(QPalette::Base, white);
    p.setColor(QPalette::AlternateBase, skeleton);
    p.setColor(QPalette::Text, text);
    p.setColor(QPalette::PlaceholderText, muted);
    p.setColor(QPalette::Button, white);
    p.setColor(QPalette::ButtonText, text);
    p.setColor(QPalette::BrightText, white);
    p.setColor(QPalette::Highlight, primary);
    p.setColor(QPalette::HighlightedText, white);
    p.setColor(QPalette::Link, primary);
    p.setColor(QPalette::LinkVisited, primary);
    p.setColor(QPalette::ToolTipBase, text);
    p.setColor(QPalette::ToolTipText, white);
    p.setColor(QPalette::Light, white);
    p.setColor(QPalette::Midlight, divider);
    p.setColor(QPalette::Mid, inputBorderDisabled);
    p.setColor(QPalette::Dark, inputBorder);
    p.setColor(QPalette::Shadow, QColor(0, 0, 0, 40));
    // Only the disabled group is overridden here; the colours set above apply to every group.
    for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        p.setColor(QPalette::Disabled, role, faded);
    return p;
}

QString styleSheet() {
    // The five field states, computed once so the sheet matches textFieldBorder exactly.
    const FieldBorder normal = textFieldBorder(true, false, false);
    const FieldBorder disabled = textFieldBorder(false, false, false);
    const FieldBorder focused = textFieldBorder(true, true, false);
    const FieldBorder err = textFieldBorder(true, false, true);
    const FieldBorder errFocused = textFieldBorder(true, true, true);
    // A thicker border eats into the padding so that the text does not move when focus changes.
    const int pad = 14;
    // The padding absorbs the border difference. Normal: 1 px border, padding 14 + 1 - 1 = 14.
    // Focused: 2 px border, padding 14 + 1 - 2 = 13. Both total 15 px.
    auto box = [&](const FieldBorder& b, int padding) {
        return QStringLiteral("border: %1px solid %2; padding: %3px;")
            .arg(px(b.width))
            .arg(hex(b.color))
            .arg(padding + px(normal.width) - px(b.width));
    };
    const QString inputs = QStringLiteral("QLineEdit, QTextEdit, QPlainTextEdit");
    QString css;
    css += QStringLiteral("QWidget { color: %1; }\n").arg(hex(text));
    css += QStringLiteral("%1 { background: %2; border-radius: %3px; %4 selection-background-color: %5;"
                          " selection-color: white; lineedit-password-character: 8226; }\n")
               .arg(inputs, hex(white))
               .arg(inputRadius)
               .arg(box(normal, pad), hex(primary));
    css += QStringLiteral("QLineEdit:focus, QTextEdit:focus, QPlainTextEdit:focus { %1 }\n")
               .arg(box(focused, pad));
    css +=
        QStringLiteral("QLineEdit:disabled, QTextEdit:disabled, QPlainTextEdit:disabled { %1 color: %2; }\n")
            .arg(box(disabled, pad), hex(muted));
    // Attribute selectors on the vpError property; they are re-evaluated only when the widget is
    // re-polished.
    css += QStringLiteral(
               "QLineEdit[vpError=\"true\"], QTextEdit[vpError=\"true\"], QPlainTextEdit[vpError=\"true\"]"
               " { %1 }\n")
               .arg(box(err, pad));
    css += QStringLiteral("QLineEdit[vpError=\"true\"]:focus, QTextEdit[vpError=\"true\"]:focus,"
                          " QPlainTextEdit[vpError=\"true\"]:focus { %1 }\n")
               .arg(box(errFocused, pad));
    // Selection inputs share the borders with a more compact padding.
    css += QStringLiteral(
               "QComboBox, QSpinBox, QDoubleSpinBox, QDateEdit { background: white; border-radius: %1px;"
               " border: 1px solid %2; padding: 8px 12px; min-height: 20px; }\n")
               .arg(inputRadius)
               .arg(hex(normal.color));
    css += QStringLiteral("QComboBox:focus, QSpinBox:focus, QDoubleSpinBox:focus, QDateEdit:focus"
                          " { border: 2px solid %1; padding: 7px 11px; }\n")
               .arg(hex(focused.color));
    css += QStringLiteral("QComboBox:disabled, QSpinBox:disabled, QDoubleSpinBox:disabled, QDateEdit:disabled"
                          " { border-color: %1; color: %2; }\n")
               .arg(hex(disabled.color), hex(muted));
    css += QStringLiteral("QComboBox::drop-down { border: none; width: 28px; }\n");
    // Buttons: quiet outlined by default; the filled primary look on request.
    css += QStringLiteral(
               "QPushButton { background: white; color: %1; border: 1px solid %2; border-radius: 10px;"
               " padding: 10px 18px; font-weight: 600; }\n"
               "QPushButton:hover { background: #F5F7FB; }\n"
               "QPushButton:pressed { background: #EDF1F7; }\n"
               "QPushButton:disabled { color: %3; border-color: %4; }\n")
               .arg(hex(text), hex(inputBorderDisabled), hex(muted), hex(divider));
    // The filled look applies only to buttons whose vpFilled property is true.
    css += QStringLiteral("QPushButton[vpFilled=\"true\"] { background: %1; color: white; border: none;"
                          " padding: 16px 20px; border-radius: 10px; }\n"
                          "QPushButton[vpFilled=\"true\"]:hover { background: #1A55CF; }\n"
                          "QPushButton[vpFilled=\"true\"]:pressed { background: #174BB8; }\n"
                          "QPushButton[vpFilled=\"true\"]:disabled { background: #7FA3EE; color: white; }\n"
                          "QPushButton[vpFilled=\"true\"][vpBusy=\"true\"]:disabled { background: %1; }\n")
               .arg(hex(primary));
    css += QStringLiteral(
               "QMenu { background: white; border: 1px solid %1; border-radius: 10px; padding: 6px; }\n"
               "QMenu::item { padding: 8px 20px 8px 10px; border-radius: 6px; color: %2; }\n"
               "QMenu::item:selected { background: %3; }\n"
               "QMenu::icon { padding-left: 6px; }\n"
               "QMenu::separator { height: 1px; background: %1; margin: 4px 6px; }\n")
               .arg(hex(divider), hex(text), hex(selectedBackground));
    css += QStringLiteral("QToolTip { background: %1; color: white; border: none; border-radius: 6px;"
                          " padding: 5px 8px; }\n")
               .arg(hex(text));
    css += QStringLiteral(
               "QScrollBar:vertical { background: transparent; width: 10px; margin: 2px; }\n"
               "QScrollBar::handle:vertical { background: #C9D0DB; border-radius: 3px; min-height: 32px; }\n"
               "QScrollBar::handle:vertical:hover { background: %1; }\n"
               "QScrollBar:horizontal { background: transparent; height: 10px; margin: 2px; }\n"
               "QScrollBar::handle:horizontal { background: #C9D0DB; border-radius: 3px; min-width: 32px; }\n"
               "QScrollBar::handle:horizontal:hover { background: %1; }\n"
               "QScrollBar::add-line, QScrollBar::sub-line { width: 0; height: 0; }\n"
               "QScrollBar::add-page, QScrollBar::sub-page { background: transparent; }\n")
               .arg(hex(inputBorder));
    // QFrame shapes 4 and 5 are HLine and VLine, which draw in the foreground colour.
    css += QStringLiteral("QFrame[frameShape=\"4\"], QFrame[frameShape=\"5\"] { color: %1; }\n")
               .arg(hex(divider));
    return css;
}

void applyTheme(QApplication& app) {
    // When Fusion cannot be created, the current style stays.
    if (QStyle* fusion = QStyleFactory::create(QStringLiteral("Fusion")))
        app.setStyle(fusion);
    // The palette is set after the style because QApplication::setStyle resets the palette.
    app.setPalette(palette());
    app.setFont(font());
    app.setStyleSheet(styleSheet());
}

void setFieldError(QWidget* field, bool error) {
    // Null fields and unchanged states return early, which avoids a needless re-polish.
    if (!field || fieldError(field) == error)
        return;
    field->setProperty(errorProperty, error);
    // Unpolish and polish make the style sheet re-match the changed property.
    field->style()->unpolish(field);
    field->style()->polish(field);
    field->update();
}

bool fieldError(const QWidget* field) {
    // A missing property converts to false.
    return field && field->property(errorProperty).toBool();
}

void makeFilled(QPushButton* button) {
    // The property must be set before the re-polish below so the vpFilled rules match.
    button->setProperty(filledProperty, true);
    button->setCursor(Qt::PointingHandCursor);
    button->style()->unpolish(button);
    button->style()->polish(button);
}

QLinearGradient brandGradient(const QRectF& rect) {
    // A diagonal gradient from the top-left to the bottom-right of rect.
    QLinearGradient g(rect.topLeft(), rect.bottomRight());
    g.setColorAt(0, primary);
    g.setColorAt(1, brandEnd);
    return g;
}

void setTextColor(QWidget* widget, const QColor& color) {
    QPalette pal = widget->palette();
    // WindowText is the role labels draw their text with.
    pal.setColor(QPalette::WindowText, color);
    widget->setPalette(pal);
}

QLabel* plainLabel(const QString& text, int pixelSize, QFont::Weight weight, const QColor& color,
                   QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    label->setFont(font(pixelSize, weight));
    setTextColor(label, color);
    return label;
}

QWidget* makeDivider(QWidget* parent) {
    auto* line = new QWidget(parent);
    line->setFixedHeight(1);
    // Auto-fill paints the Window role, so the 1 px widget shows as a line in the divider colour.
    line->setAutoFillBackground(true);
    QPalette pal = line->palette();
    pal.setColor(QPalette::Window, divider);
    line->setPalette(pal);
    return line;
}

} // namespace VP
