#pragma once

#include <QAbstractButton>

class QMenu;

// The language chooser: a small white chip (globe, native name of the current language, arrow)
// that opens a menu of uz, ru, en with a check mark at the current one. Choosing calls
// L10n::setLang. Object names: "lang-picker" for the chip, "lang-<code>" for the menu items.
class LangPicker : public QAbstractButton {
    Q_OBJECT
public:
    explicit LangPicker(QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

    // The menu, rebuilt for the current language each time it opens.
    QMenu* menu() const { return menu_; }
    void openMenu();

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void rebuildMenu();

    QMenu* menu_;
    bool hovered_ = false;
};
