/*
 * Fills the widget with the coming-soon placeholder titled by the bonus navigation label.
 */
#include "orders/ui/bonus_view.h"

#include "l10n/l10n.h"
#include "ui/coming_soon.h"

BonusView::BonusView(QWidget* parent) : QWidget(parent) {
    buildComingSoon(this, l10n::tr(QStringLiteral("mny.nav.bonus")));
}
