/*
 * Paints the language chip and runs its menu. The chip draws a rounded border (primary colour when
 * focused), a fill chosen by press and hover, a globe, the current language's native name and a
 * chevron. sizeHint adds up the same fixed paddings around the label width. Each click rebuilds
 * the menu so the check mark and bold item follow the current language. Choosing an item calls
 * L10n::setLang, and the change signal refreshes the tool tip, size and painting.
 */
#include "ui/lang_picker.h"

#include "l10n/l10n.h"
#include "ui/line_icons.h"
#include "ui/theme.h"

#include <QAction>
#include <QMenu>
#include <QPainter>

namespace {
constexpr int kPadLeft = 10;
constexpr int kPadRight = 10;
constexpr int kIcon = 16;
constexpr int kArrow = 14;
constexpr int kGap = 6;
// sizeHint and paintEvent share these constants, so changing one moves both the size and the
// drawing.
constexpr int kHeight = 34;
} // namespace

LangPicker::LangPicker(QWidget* parent) : QAbstractButton(parent), menu_(new QMenu(this)) {
    setObjectName(QStringLiteral("lang-picker"));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setFont(VP::font(13, QFont::DemiBold));
    setToolTip(l10n::tr(QStringLiteral("lang.title")));
    setAccessibleName(l10n::tr(QStringLiteral("lang.title")));
    menu_->setObjectName(QStringLiteral("lang-menu"));
    rebuildMenu();
    connect(this, &QAbstractButton::clicked, this, &LangPicker::openMenu);
    connect(&L10n::notifier(), &LangNotifier::changed, this, [this] {
        setToolTip(l10n::tr(QStringLiteral("lang.title")));
        // The native label's width differs between languages, so sizeHint changes and the layout
        // must ask again.
        updateGeometry();
        update();
    });
}

void LangPicker::rebuildMenu() {
    // Old actions and their connections go before refilling, so items never pile up across
    // openings.
    menu_->clear();
    const AppLang current = L10n::lang();
    const QIcon check = lineIcon(LineIcon::check, VP::primary);
    // A transparent icon the size of the check gives every item the same icon column, keeping the
    // labels aligned.
    QPixmap blank(16, 16);
    blank.fill(Qt::transparent);
    for (const AppLang lang : applang::all) {
        QAction* action = menu_->addAction(applang::nativeLabel(lang));
        action->setObjectName(QStringLiteral("lang-") + applang::code(lang));
        action->setIcon(lang == current ? check : QIcon(blank));
        if (lang == current) {
            QFont f = action->font();
            f.setWeight(QFont::DemiBold);
            action->setFont(f);
        }
        connect(action, &QAction::triggered, this, [lang] { L10n::setLang(lang); });
    }
}

void LangPicker::openMenu() {
    rebuildMenu();
    // Pops up 4 px below the chip's bottom-left corner.
    menu_->popup(mapToGlobal(QPoint(0, height() + 4)));
}

QSize LangPicker::sizeHint() const {
    const QFontMetrics fm(font());
    const int text = fm.horizontalAdvance(applang::nativeLabel(L10n::lang()));
    // For example, a 60 px label gives 10+16+6+60+6+14+10 = 122 px wide and 34 px tall.
    return {kPadLeft + kIcon + kGap + text + kGap + kArrow + kPadRight, kHeight};
}

void LangPicker::enterEvent(QEnterEvent* event) {
    hovered_ = true;
    update();
    QAbstractButton::enterEvent(event);
}

void LangPicker::leaveEvent(QEvent* event) {
    hovered_ = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void LangPicker::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing, true);
    const QRectF chip = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    // A radius of half the height makes both ends fully round.
    const qreal radius = chip.height() / 2;
    p.setPen(QPen(hasFocus() ? VP::primary : QColor(0xD5, 0xDA, 0xE3), 1.0));
    // Pressed takes priority over hovered, and hovered over plain white.
    p.setBrush(isDown() ? QColor(0xED, 0xF1, 0xF7) : hovered_ ? QColor(0xF5, 0xF7, 0xFB) : VP::white);
    p.drawRoundedRect(chip, radius, radius);

    const qreal cy = height() / 2.0;
    paintLineIcon(p, QRectF(kPadLeft, cy - kIcon / 2.0, kIcon, kIcon), LineIcon::language, VP::iconGrey);
    const QString label = applang::nativeLabel(L10n::lang());
    const int textLeft = kPadLeft + kIcon + kGap;
    // The text gets the width left between the globe and the chevron area.
    const int textWidth = width() - textLeft - kGap - kArrow - kPadRight;
    p.setPen(VP::text);
    p.setFont(font());
    p.drawText(QRect(textLeft, 0, textWidth, height()), Qt::AlignVCenter | Qt::AlignLeft, label);
    paintLineIcon(p, QRectF(width() - kPadRight - kArrow, cy - kArrow / 2.0, kArrow, kArrow),
                  LineIcon::chevronDown, VP::iconGrey);
}
