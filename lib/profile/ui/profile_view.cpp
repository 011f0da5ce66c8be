/*
 * Builds the personal dashboard page, and every rebuild remakes its whole content from the
 * controller's current state. The constructor connects the controller's changed signal to rebuild
 * and asks the controller to load. resizeEvent rebuilds only when the viewport crosses one of the
 * width thresholds. Each rebuild makes a fresh content widget in one of four states: no
 * controller, a skeleton, a full-page error, or the data with an optional progress bar and inline
 * error. It swaps that widget into the scroll area and, when a controller exists, puts back the
 * earlier scroll offset.
 */
#include "profile/ui/profile_view.h"

#include "core/auth.h"
#include "l10n/l10n.h"
#include "profile/ui/dashboard_widgets.h"
#include "profile/ui/profile_icons.h"
#include "profile/ui/profile_sections.h"
#include "profile/ui/profile_tabs.h"
#include "ui/inline_error.h"
#include "ui/state_message.h"
#include "ui/theme.h"
#include "ui/thin_progress.h"
#include "ui/vp_card.h"

#include <QGraphicsOpacityEffect>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace {

// Viewport widths in pixels. From kWideKpi the key-figure grid gets four columns instead of two,
// and from kWideRecs the recommendations get two columns instead of one. Below kNarrowBar the
// period bar and the header card are built in their narrow form.
constexpr int kWideKpi = 1000;
constexpr int kWideRecs = 1100;
constexpr int kNarrowBar = 900;

} // namespace

ProfileView::ProfileView(ProfileController* controller, OpenOrders onOpenOrders, QWidget* parent)
    : QWidget(parent), controller_(controller), onOpenOrders_(std::move(onOpenOrders)) {
    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    scroll_ = new QScrollArea(this);
    scroll_->setObjectName(QStringLiteral("profile-scroll"));
    scroll_->setWidgetResizable(true);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    lay->addWidget(scroll_);
    if (controller_) {
        connect(controller_, &ProfileController::changed, this, &ProfileView::rebuild);
        controller_->ensureLoaded();
    }
    rebuild();
}

int ProfileView::widthClass() const {
    const int w = scroll_->viewport()->width();
    // Each threshold adds its own bit, so crossing any of them changes the value: 1050 px gives 0
    // + 2 + 1 = 3, 1200 px gives 7, and 850 px gives 0.
    return (w >= kWideRecs ? 4 : 0) + (w >= kWideKpi ? 2 : 0) + (w >= kNarrowBar ? 1 : 0);
}

void ProfileView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Resizing within one band, say from 920 to 980 px (both class 1), keeps the built page,
    // because no layout choice would come out different.
    if (widthClass() != builtWidthClass_)
        rebuild();
}

void ProfileView::rebuild() {
    ++builds_;
    // Read before the content is replaced, so the reader keeps their place when a data change
    // triggers a rebuild.
    const int scrollPos = scroll_->verticalScrollBar()->value();
    builtWidthClass_ = widthClass();
    const int width = scroll_->viewport()->width();
    const bool narrow = width < kNarrowBar;

    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("profile-content"));
    auto* v = new QVBoxLayout(content);
    v->setContentsMargins(24, 20, 24, 24);
    v->setSpacing(14);
    ProfileController* ctl = controller_;
    // Without a controller the page is an empty content widget, still swapped in so that any
    // earlier page is removed.
    if (!ctl) {
        if (QWidget* old = scroll_->takeWidget())
            old->deleteLater();
        scroll_->setWidget(content);
        content_ = content;
        return;
    }
    const auto& overview = ctl->overview();
    v->addWidget(buildProfilePeriodBar(ctl, narrow));
    // The thin bar runs only while a reload happens over data already shown; a first load gets the
    // skeleton instead.
    auto* progress = new ThinProgress(ctl->loading() && overview.has_value());
    progress->setObjectName(QStringLiteral("profile-progress"));
    v->addWidget(progress);
    // The retry closures hold a guarded pointer, so a click after the controller is destroyed does
    // nothing.
    QPointer<ProfileController> guard(ctl);
    auto retry = [guard] {
        if (guard)
            guard->refresh();
    };
    // An error while data is present keeps the data and adds the inline error above it. An error
    // with no data gets the full-page message further down.
    if (ctl->error() && overview) {
        auto* err = new InlineError(*ctl->error(), retry);
        err->setObjectName(QStringLiteral("profile-inline-error"));
        v->addWidget(err);
    }
    if (!overview && !ctl->error()) {
        v->addWidget(buildProfileSkeleton(), 1);
    } else if (!overview) {
        auto* button = new QPushButton(profileIcon(ProfileIcon::refresh, Qt::white),
                                       l10n::tr(QStringLiteral("c.retry")));
        button->setObjectName(QStringLiteral("profile-retry"));
        VP::makeFilled(button);
        connect(button, &QPushButton::clicked, this, retry);
        auto* msg = new StateMessage(profileIcon(ProfileIcon::cloudOff, QColor(0xDC, 0x26, 0x26)),
                                     l10n::tr(QStringLiteral("prof.error.title")), *ctl->error(), button,
                                     QColor(0xDC, 0x26, 0x26));
        msg->setObjectName(QStringLiteral("profile-error"));
        v->addWidget(msg, 1);
    } else {
        const QJsonObject user = Auth::instance().user().value_or(QJsonObject());
        v->addWidget(buildProfileHeaderCard(*overview, user, ctl->today(), narrow));
        v->addWidget(buildProfileKpiGrid(*overview, width >= kWideKpi ? 4 : 2));
        v->addWidget(buildRecommendationsCard(overview->recommendations, width >= kWideRecs ? 2 : 1));

        auto* tabsBody = new QWidget;
        auto* tl = new QVBoxLayout(tabsBody);
        tl->setContentsMargins(0, 0, 0, 0);
        tl->setSpacing(0);
        tl->addWidget(buildProfileTabBar(ctl, *overview, onOpenOrders_));
        tl->addWidget(VP::makeDivider());
        auto* body = new QWidget;
        // The body's object name carries the selected tab's name, and only that tab's slivers are
        // built.
        body->setObjectName(QStringLiteral("ptab-body-") + profile::tabName(ctl->tab()));
        auto* bl = new QVBoxLayout(body);
        bl->setContentsMargins(0, 0, 0, 0);
        bl->setSpacing(0);
        QList<QWidget*> slivers;
        switch (ctl->tab()) {
        case ProfileTab::attendance:
            slivers = attendanceSlivers(*overview);
            break;
        case ProfileTab::access:
            slivers = accessSlivers(ctl);
            break;
        case ProfileTab::salary:
            slivers = salarySlivers(*overview);
            break;
        case ProfileTab::orders:
            slivers = ordersSlivers(ctl, *overview, onOpenOrders_);
            break;
        }
        for (QWidget* s : slivers)
            bl->addWidget(s);
        tl->addWidget(body);
        auto* card = new VpCard(tabsBody, 0);
        card->setObjectName(QStringLiteral("profile-tabs"));
        v->addWidget(card);
        v->addStretch(1);
        // Data that is not current stays visible but is drawn at 0.55 opacity.
        if (!ctl->dataIsCurrent()) {
            auto* dim = new QGraphicsOpacityEffect(content);
            dim->setOpacity(0.55);
            content->setGraphicsEffect(dim);
        }
    }
    // The old content may hold the button whose click led here: it goes once the event is over.
    if (QWidget* old = scroll_->takeWidget())
        old->deleteLater();
    scroll_->setWidget(content);
    content_ = content;
    scroll_->verticalScrollBar()->setValue(scrollPos);
}
