/*
 * Keeps the whole text apart from what QLabel shows. After each text, resize or font change,
 * relayout shows the text whole when it fits the content width, or cut with a trailing ellipsis
 * when it does not. The whole text appears as an escaped tool tip only while the text is cut. Size
 * hints ask for the whole text but accept as little as a single ellipsis.
 */
#include "ui/elided_label.h"

#include <QEvent>
#include <QFontMetricsF>

#include <cmath>

QString plainTextToolTip(const QString& text) {
    if (text.isEmpty())
        return {};
    // pre-wrap keeps spaces and line breaks, and escaping keeps "<b>" from being rendered as
    // markup.
    return QStringLiteral("<p style=\"white-space:pre-wrap\">") + text.toHtmlEscaped() +
           QStringLiteral("</p>");
}

ElidedLabel::ElidedLabel(const QString& text, QWidget* parent) : QLabel(parent) {
    setTextFormat(Qt::PlainText);
    setWordWrap(false);
    // Ignored lets layouts give less width than the size hint; that narrower width is what causes
    // the ellipsis.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    setFullText(text);
}

void ElidedLabel::setFullText(const QString& text) {
    // One line: breaks inside a server message would otherwise be drawn as boxes or cut.
    QString flat = text;
    // For example, "a\r\nb" becomes "a  b", with two spaces.
    flat.replace(QLatin1Char('\n'), QLatin1Char(' ')).replace(QLatin1Char('\r'), QLatin1Char(' '));
    fullText_ = flat;
    relayout();
    updateGeometry();
}

QSize ElidedLabel::sizeHint() const {
    const QFontMetrics fm(font());
    const QMargins m = contentsMargins();
    return {fullWidth() + m.left() + m.right() + 2 * margin(),
            fm.height() + m.top() + m.bottom() + 2 * margin()};
}

QSize ElidedLabel::minimumSizeHint() const {
    const QFontMetrics fm(font());
    const QMargins m = contentsMargins();
    return {fm.horizontalAdvance(QStringLiteral("…")) + m.left() + m.right(),
            fm.height() + m.top() + m.bottom() + 2 * margin()};
}

int ElidedLabel::fullWidth() const {
    // Rounded up, so that a label given exactly its size hint shows its whole text.
    return static_cast<int>(std::ceil(QFontMetricsF(font()).horizontalAdvance(fullText_)));
}

void ElidedLabel::resizeEvent(QResizeEvent* event) {
    QLabel::resizeEvent(event);
    relayout();
}

void ElidedLabel::changeEvent(QEvent* event) {
    QLabel::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        relayout();
}

void ElidedLabel::relayout() {
    const int room = contentsRect().width() - 2 * margin();
    const QString shown = fullWidth() <= room
                              ? fullText_
                              : QFontMetrics(font()).elidedText(fullText_, Qt::ElideRight, qMax(0, room));
    if (shown != text())
        QLabel::setText(shown);
    setToolTip(shown == fullText_ ? QString() : plainTextToolTip(fullText_));
}
