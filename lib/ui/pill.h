#pragma once

#include <QColor>
#include <QIcon>
#include <QString>
#include <QWidget>

// A small rounded label: the text in bold in the colour on the colour at 12 % opacity, on one line,
// with an optional icon in front. It keeps to the left of the space it gets and, when that space is
// narrower than the pill, shortens its text with an ellipsis. The text is drawn as plain text.
class Pill : public QWidget {
    Q_OBJECT
public:
    explicit Pill(const QString& text = {}, const QColor& color = QColor(0x1F, 0x5F, 0xE0),
                  const QIcon& icon = {}, bool compact = false, QWidget* parent = nullptr);

    QString text() const { return text_; }
    void setText(const QString& text);
    QColor color() const { return color_; }
    void setColor(const QColor& color);
    void setIcon(const QIcon& icon);
    bool isCompact() const { return compact_; }
    void setCompact(bool compact);

    // The text as it is drawn now (ellipsis included when shortened).
    QString shownText() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool event(QEvent* event) override;

private:
    QFont pillFont() const;
    int hPad() const { return compact_ ? 8 : 10; }
    int vPad() const { return compact_ ? 2 : 4; }
    int iconSide() const { return compact_ ? 12 : 14; }
    int iconGap() const { return 4; }
    int iconBlock() const;
    int textWidth() const;
    QRect pillRect() const;
    void refresh();

    QString text_;
    QColor color_;
    QIcon icon_;
    bool compact_;
};
