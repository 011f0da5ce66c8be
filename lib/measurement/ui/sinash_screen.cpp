#include "measurement/ui/sinash_screen.h"

#include "l10n/l10n.h"
#include "ui/coming_soon.h"

SinashScreen::SinashScreen(std::optional<QJsonObject> initialModule, UseInOrder onUseInOrder, QWidget* parent)
    : QWidget(parent), initialModule_(std::move(initialModule)), onUseInOrder_(std::move(onUseInOrder)) {
    buildComingSoon(this, l10n::tr(QStringLiteral("sin.title")));
}
