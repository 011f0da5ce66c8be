#pragma once

#include <QPushButton>

class QVariantAnimation;

// A push button that, while busy, is disabled and shows a small spinning ring in place of its text.
class BusyButton : public QPushButton {
    Q_OBJECT
public:
    explicit BusyButton(const QString& text, QWidget* parent = nullptr);

    void setBusy(bool busy);
    bool isBusy() const { return busy_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QVariantAnimation* spin_;
    QString text_;
    bool busy_ = false;
    qreal angle_ = 0;
};
