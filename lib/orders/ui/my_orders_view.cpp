/*
 * Shows a placeholder over the shell's orders controller and asks that controller to fetch when
 * the view is created and on each forced reload.
 */
#include "orders/ui/my_orders_view.h"

#include "l10n/l10n.h"
#include "orders/my_orders_controller.h"
#include "ui/coming_soon.h"

MyOrdersView::MyOrdersView(MyOrdersController* controller, QWidget* parent)
    : QWidget(parent), controller_(controller) {
    buildComingSoon(this, l10n::tr(QStringLiteral("shell.nav.orders")));
    if (controller_)
        controller_->fetch();
}

void MyOrdersView::load() {
    // controller_ is a QPointer, so it reads null once the controller is destroyed, and both calls
    // are then skipped.
    if (!controller_)
        return;
    controller_->invalidate();
    controller_->fetch(true);
}
