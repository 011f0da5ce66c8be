#pragma once

#include <QWidget>

#include <optional>

// A light grey rounded box shown in place of text and figures while they load. Without a width it
// takes the width it is given.
class SkeletonBox : public QWidget {
    Q_OBJECT
public:
    explicit SkeletonBox(std::optional<int> width, int height, int radius = 8, QWidget* parent = nullptr);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::optional<int> width_;
    int height_;
    int radius_;
};
