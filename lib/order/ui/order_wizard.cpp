#include "order/ui/order_wizard.h"

#include "l10n/l10n.h"
#include "ui/coming_soon.h"

OrderWizard::OrderWizard(std::optional<QString> initialModuleCode, std::function<void()> onOrderCreated,
                         QWidget* parent)
    : QWidget(parent), initialModuleCode_(std::move(initialModuleCode)),
      onOrderCreated_(std::move(onOrderCreated)) {
    buildComingSoon(this, l10n::tr(QStringLiteral("shell.nav.create")));
}
