/*
 * Builds a placeholder page: a bold plain-text title above a card holding an info symbol with the
 * localized coming-soon title and subtitle.
 */
#include "ui/coming_soon.h"

#include "l10n/l10n.h"
#include "ui/glyphs.h"
#include "ui/state_message.h"
#include "ui/theme.h"
#include "ui/vp_card.h"

#include <QLabel>
#include <QVBoxLayout>

void buildComingSoon(QWidget* view, const QString& title) {
    auto* column = new QVBoxLayout(view);
    column->setContentsMargins(28, 24, 28, 28);
    column->setSpacing(16);

    auto* heading = new QLabel(title, view);
    heading->setObjectName(QStringLiteral("view-title"));
    heading->setTextFormat(Qt::PlainText);
    heading->setFont(VP::font(22, QFont::Bold));
    column->addWidget(heading);

    auto* message = new StateMessage(glyphIcon(Glyph::info), l10n::tr(QStringLiteral("shell.soon.title")),
                                     l10n::tr(QStringLiteral("shell.soon.sub")));
    message->setObjectName(QStringLiteral("coming-soon"));
    auto* card = new VpCard(message, 24, view);
    // A stretch of 1 gives the card all the height the title leaves, so the message fills the
    // page.
    column->addWidget(card, 1);
}
