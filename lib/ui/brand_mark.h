#pragma once

#include <QWidget>

// The square brand mark: a rounded square in the brand gradient holding a white "V".
class BrandMark : public QWidget {
    Q_OBJECT
public:
    explicit BrandMark(qreal size, QWidget* parent = nullptr);

    qreal markSize() const { return size_; }
    qreal cornerRadius() const { return size_ * 0.25; }
    qreal letterSize() const { return size_ * 0.62; }

    QSize sizeHint() const override;

    // Draws the mark with its top-left corner at `topLeft` (also used off screen).
    static void paintMark(QPainter& painter, const QPointF& topLeft, qreal size);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    qreal size_;
};
