#pragma once

#include "ui/line_icons.h"

#include <QLineEdit>

#include <optional>

class QToolButton;

// A text input of the theme with a label that sits inside the field while it is empty and
// floats onto its top border (at the start edge) once the field has focus or content.
// Optional: an icon at the start and a small icon button at the end (such as a password eye).
class VpTextField : public QLineEdit {
    Q_OBJECT
public:
    explicit VpTextField(QWidget* parent = nullptr);

    void setLabel(const QString& label);
    QString label() const { return label_; }
    // An icon at the start of the field, in the secondary grey.
    void setLeadingIcon(LineIcon icon);
    // A round icon button at the end of the field (created on first use).
    QToolButton* trailingButton();

    bool labelFloating() const;

    // Room above the border taken by the floating label.
    static constexpr int labelRoom = 9;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void sync();
    void updateMargins();
    QRect boxRect() const;

    QString label_;
    std::optional<LineIcon> leading_;
    QToolButton* trailing_ = nullptr;
};
