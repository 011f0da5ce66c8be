/*
 * Fills the widget with the coming-soon placeholder titled by the debtors navigation label.
 */
#include "orders/ui/debtors_view.h"

#include "l10n/l10n.h"
#include "ui/coming_soon.h"

DebtorsView::DebtorsView(QWidget* parent) : QWidget(parent) {
    buildComingSoon(this, l10n::tr(QStringLiteral("mny.nav.debtors")));
}
