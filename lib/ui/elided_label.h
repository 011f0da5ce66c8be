#pragma once

#include <QLabel>
#include <QString>

// Tool tips guess rich text from the text itself; this wraps a plain text (a server message, a
// user's input) so that it is always shown literally.
QString plainTextToolTip(const QString& text);

// A one-line plain-text label that shortens its text with an ellipsis when it gets too little
// room, and then shows the whole text as its tool tip.
class ElidedLabel : public QLabel {
    Q_OBJECT
public:
    explicit ElidedLabel(const QString& text = {}, QWidget* parent = nullptr);

    // The whole text (QLabel::text() holds what is shown).
    QString fullText() const { return fullText_; }
    void setFullText(const QString& text);

    QSize minimumSizeHint() const override;
    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void relayout();
    int fullWidth() const;

    QString fullText_;
};
