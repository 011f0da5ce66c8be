/*
 * Fills the bonus page with its title and the not-yet-available message.
 */
#include "screens/money/bonus_view.h"

#include "l10n/l10n.h"
#include "screens/coming_soon.h"

BonusView::BonusView(QWidget* parent) : QWidget(parent) {
    buildComingSoon(this, l10n::tr(QStringLiteral("mny.nav.bonus")));
}
