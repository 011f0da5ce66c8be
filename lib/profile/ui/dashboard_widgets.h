#pragma once

#include <QColor>
#include <QFont>
#include <QList>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;

// Small building blocks shared by the dashboard's sections and tabs.
namespace dash {

inline const QColor grey{0x8A, 0x94, 0xA6};
inline const QColor dark{0x1A, 0x22, 0x33};
inline const QColor tabGrey{0x5A, 0x64, 0x78};

// One table column: a label key, a fixed width or a share of the rest, and its alignment.
struct TCol {
    QString labelKey;
    std::optional<int> width;
    int flex = 1;
    bool right = false;
};

// A one-line plain-text cell, shortened with an ellipsis; "—" in grey when `text` is none.
QLabel* cell(const std::optional<QString>& text, const QColor& color = dark,
             QFont::Weight weight = QFont::Normal, int pixelSize = 13);
// A table row from its cells (one per column, owned by the row); header rows are light grey, odd
// body rows faintly shaded.
QWidget* tRow(const QList<TCol>& cols, const QList<QWidget*>& cells, bool header = false, bool odd = false,
              int height = 44);
QWidget* headerRow(const QList<TCol>& cols);
// A centred compact grey message with an optional subtitle and action.
QWidget* emptyBox(const QIcon& icon, const QString& title, const QString& subtitle = {},
                  QWidget* action = nullptr, const QColor& color = grey);
QWidget* sectionTitle(const QString& title, QWidget* trailing = nullptr);
struct MiniStat {
    QString label;
    QString value;
    std::optional<QColor> color;
};
QWidget* miniStats(const QList<MiniStat>& stats);
// A rounded label in a colour on a light tint of it (chips, badges).
QLabel* chip(const QString& text, const QColor& color, int pixelSize = 12);
// A label whose font shrinks so that its text fits one line.
class FitLabel : public QWidget {
    Q_OBJECT
public:
    FitLabel(const QString& text, int pixelSize, const QColor& color, QWidget* parent = nullptr);
    QString text() const { return text_; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString text_;
    int pixelSize_;
    QColor color_;
};
// A flat clickable row or box.
class Clickable : public QWidget {
    Q_OBJECT
public:
    explicit Clickable(QWidget* parent = nullptr);
Q_SIGNALS:
    void clicked();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    bool hovered_ = false;
};
// A pixmap label of an icon.
QLabel* iconLabel(const QIcon& icon, int side);

} // namespace dash
