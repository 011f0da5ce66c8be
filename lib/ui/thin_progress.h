#pragma once

#include <QWidget>

class QVariantAnimation;

// A 2-pixel strip: a running indeterminate progress bar in the primary colour while active; empty
// (but keeping its height, so nothing below moves) otherwise. The animation runs only while the
// strip is active and shown.
class ThinProgress : public QWidget {
    Q_OBJECT
public:
    explicit ThinProgress(bool active = false, QWidget* parent = nullptr);

    bool isActive() const { return active_; }
    void setActive(bool active);
    // Whether the bar is moving now (for tests).
    bool isAnimating() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void syncAnimation();

    bool active_ = false;
    QVariantAnimation* animation_;
};
