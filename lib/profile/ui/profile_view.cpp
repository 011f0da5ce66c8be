#include "profile/ui/profile_view.h"

#include "l10n/l10n.h"
#include "profile/profile_controller.h"
#include "ui/coming_soon.h"

ProfileView::ProfileView(ProfileController* controller, OpenOrders onOpenOrders, QWidget* parent)
    : QWidget(parent), controller_(controller), onOpenOrders_(std::move(onOpenOrders)) {
    buildComingSoon(this, l10n::tr(QStringLiteral("shell.nav.profile")));
    if (controller_)
        controller_->ensureLoaded();
}
