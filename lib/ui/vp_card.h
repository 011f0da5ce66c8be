#pragma once

#include <QColor>
#include <QPointer>
#include <QRectF>
#include <QString>
#include <QWidget>

class QPainter;
class QVBoxLayout;

// The look of the white panels: a fill, a thin border and a corner radius.
struct CardDecoration {
    QColor fill;
    QColor border;
    qreal borderWidth = 1;
    qreal radius = 16;

    // Paints the decoration so that the border lies inside the rectangle.
    void paint(QPainter& painter, const QRectF& rect) const;
    // The same look as style-sheet declarations, for widgets styled by a sheet.
    QString styleSheet() const;
};

// White fill, a 1-pixel border in the divider grey, the given corner radius.
CardDecoration vpCardDecoration(qreal radius);

// The white card that holds the panels of the orders, money, profile and meetings screens: the
// child on vpCardDecoration(16) with the given inner spacing around it.
class VpCard : public QWidget {
    Q_OBJECT
public:
    explicit VpCard(QWidget* child = nullptr, int padding = 16, QWidget* parent = nullptr);

    // Replaces the child (the old one is deleted); nullptr leaves the card empty.
    void setChild(QWidget* child);
    QWidget* child() const { return child_; }
    int padding() const { return padding_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QVBoxLayout* layout_;
    QPointer<QWidget> child_;
    int padding_;
};
