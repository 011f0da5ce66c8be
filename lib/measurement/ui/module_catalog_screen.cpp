#include "measurement/ui/module_catalog_screen.h"

#include "l10n/l10n.h"
#include "ui/coming_soon.h"

ModuleCatalogScreen::ModuleCatalogScreen(ModuleAction onOpenInSinash, ModuleAction onSelectForOrder,
                                         QWidget* parent)
    : QWidget(parent), onOpenInSinash_(std::move(onOpenInSinash)),
      onSelectForOrder_(std::move(onSelectForOrder)) {
    buildComingSoon(this, l10n::tr(QStringLiteral("mk.title")));
}
