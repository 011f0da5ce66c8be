#pragma once

#include <QWidget>

// Children laid out left to right, wrapping onto further lines when the width runs out.
class FlowBox : public QWidget {
    Q_OBJECT
public:
    explicit FlowBox(int hSpacing = 6, int vSpacing = 6, QWidget* parent = nullptr);
    void addWidget(QWidget* widget);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool event(QEvent* event) override;

private:
    int arrange(int width, bool apply) const;
    QList<QWidget*> items_;
    int hSpacing_;
    int vSpacing_;
};

// A small turning ring shown while something loads.
class RingSpinner : public QWidget {
    Q_OBJECT
public:
    explicit RingSpinner(int side = 16, const QColor& color = QColor(0x1F, 0x5F, 0xE0),
                         QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void timerEvent(QTimerEvent* event) override;

private:
    QColor color_;
    int timer_ = 0;
    int angle_ = 0;
};
