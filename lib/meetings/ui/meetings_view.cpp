/*
 * A placeholder section: it builds coming-soon content, stores the initial tab and only counts
 * reload calls.
 */
#include "meetings/ui/meetings_view.h"

#include "l10n/l10n.h"
#include "ui/coming_soon.h"

MeetingsView::MeetingsView(int initialTab, QWidget* parent) : QWidget(parent), initialTab_(initialTab) {
    buildComingSoon(this, l10n::tr(QStringLiteral("meet.section")));
}

void MeetingsView::reload() {
    ++reloads_;
}
