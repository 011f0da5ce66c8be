/*
 * Holds the profile page's state: the chosen period and tab, the shown overview and access-event
 * page, their loading and error flags, and in-memory caches keyed by date range. load and
 * loadEvents serve a cache entry first, stopping there when it is younger than cacheFreshSeconds
 * and otherwise showing it while they refetch. Each fetch takes a sequence number so that only the
 * latest request updates the view, though every successful answer is cached. Period and tab
 * setters start the needed loads, and each state change is reported through changed until dispose.
 */
#include "profile/profile_controller.h"

#include "core/api.h"
#include "core/clock.h"
#include "l10n/l10n.h"
#include "profile/http_me_api.h"

#include <QElapsedTimer>
#include <QPointer>

namespace profile {

QString periodName(ProfilePeriod period) {
    switch (period) {
    case ProfilePeriod::thisMonth:
        return QStringLiteral("thisMonth");
    case ProfilePeriod::lastMonth:
        return QStringLiteral("lastMonth");
    case ProfilePeriod::threeMonths:
        return QStringLiteral("threeMonths");
    case ProfilePeriod::thisYear:
        return QStringLiteral("thisYear");
    case ProfilePeriod::custom:
        break;
    }
    return QStringLiteral("custom");
}

QString tabName(ProfileTab tab) {
    switch (tab) {
    case ProfileTab::attendance:
        return QStringLiteral("attendance");
    case ProfileTab::access:
        return QStringLiteral("access");
    case ProfileTab::salary:
        return QStringLiteral("salary");
    case ProfileTab::orders:
        break;
    }
    return QStringLiteral("orders");
}

QPair<QDate, QDate> periodRange(ProfilePeriod period, const QDate& today,
                                const std::optional<QDate>& customFrom,
                                const std::optional<QDate>& customTo) {
    // All periods are anchored on the 1st of today's month. On a 15th, thisMonth covers the 1st to
    // the 15th, lastMonth the whole previous month, and threeMonths starts on the 1st two months
    // back.
    const QDate monthStart(today.year(), today.month(), 1);
    switch (period) {
    case ProfilePeriod::thisMonth:
        return {monthStart, today};
    case ProfilePeriod::lastMonth:
        return {monthStart.addMonths(-1), monthStart.addDays(-1)};
    case ProfilePeriod::threeMonths:
        return {monthStart.addMonths(-2), today};
    case ProfilePeriod::thisYear:
        return {QDate(today.year(), 1, 1), today};
    case ProfilePeriod::custom:
        break;
    }
    // A custom period with a missing bound falls back to this month's start for the start, or to
    // today for the end.
    return {customFrom.value_or(monthStart), customTo.value_or(today)};
}

QString rangeKey(const QDate& from, const QDate& to) {
    // The same key names a period in both caches; event keys add #page to it.
    return ymd(from) + QLatin1Char('|') + ymd(to);
}

} // namespace profile

namespace {

qint64 monotonicMs() {
    // Started once on first use, so values are milliseconds since that first call and only their
    // differences matter.
    static QElapsedTimer timer = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return timer.elapsed();
}

} // namespace

ProfileController::ProfileController(QObject* parent)
    : ProfileController(std::make_shared<HttpMeApi>(Api::instance()), parent) {}

ProfileController::ProfileController(std::shared_ptr<HttpMeApi> api, QObject* parent)
    : QObject(parent), api_(std::move(api)), msClock_(&monotonicMs) {}

ProfileController::~ProfileController() {
    dispose();
}

void ProfileController::setCacheClock(std::function<qint64()> msClock) {
    // An empty function restores the default monotonic clock instead of leaving the cache without
    // one.
    msClock_ = msClock ? std::move(msClock) : std::function<qint64()>(&monotonicMs);
}

QDate ProfileController::today() const {
    return tashkentNow().date();
}

QPair<QDate, QDate> ProfileController::range() const {
    return profile::periodRange(period_, today(), customFrom_, customTo_);
}

bool ProfileController::dataIsCurrent() const {
    const auto [from, to] = range();
    // False while the shown overview belongs to another range, e.g. after the period changed but
    // before the new answer came in.
    return shownKey_ && *shownKey_ == profile::rangeKey(from, to);
}

bool ProfileController::hasCachedOverview(const QDate& from, const QDate& to) const {
    return overviewCache_.contains(profile::rangeKey(from, to));
}

bool ProfileController::fresh(qint64 fetchedAt) const {
    // cacheFreshSeconds is in seconds and the clock in milliseconds, hence the * 1000.
    return msClock_() - fetchedAt < cacheFreshSeconds * 1000;
}

void ProfileController::ensureLoaded() {
    load();
    if (tab_ == ProfileTab::access)
        loadEvents(eventsPage_);
}

QCoro::Task<> ProfileController::load(bool force) {
    const auto [from, to] = range();
    const QString key = profile::rangeKey(from, to);
    if (!force) {
        const auto it = overviewCache_.constFind(key);
        if (it != overviewCache_.constEnd()) {
            // A cached entry is shown even when stale, so the page has data while the refetch
            // below runs.
            overview_ = it->value;
            shownKey_ = key;
            error_.reset();
            if (fresh(it->fetchedAt)) {
                if (loading_) {
                    ++overviewSeq_; // the answer under way no longer matters
                    loading_ = false;
                }
                notify();
                co_return;
            }
        }
    }
    const int seq = ++overviewSeq_;
    loading_ = true;
    notify();

    QPointer<ProfileController> self(this);
    std::shared_ptr<HttpMeApi> api = api_;
    std::optional<MeOverview> answer;
    QString failure;
    try {
        answer = co_await api->overview(from, to);
    } catch (const ApiException& e) {
        failure = e.message();
    } catch (...) {
        failure = l10n::tr(QStringLiteral("prof.loadFailed"));
    }
    // If the controller was destroyed during the await, none of its members may be touched.
    if (!self)
        co_return;
    // Stored before the sequence check, so even an answer overtaken by a newer request fills the
    // cache for its own range.
    if (answer)
        overviewCache_.insert(key, {*answer, msClock_()});
    // An older request that finishes after a newer one has started is dropped here, so the view
    // never falls back to a previous range.
    if (disposed_ || seq != overviewSeq_)
        co_return;
    if (answer) {
        overview_ = std::move(answer);
        shownKey_ = key;
        error_.reset();
    } else {
        // On failure the previous overview stays visible next to the error.
        error_ = failure;
    }
    loading_ = false;
    notify();
}

QCoro::Task<> ProfileController::loadEvents(int page, bool force) {
    // Recorded before any await, so refresh and setTab reload the page asked for last, even while
    // its request is still running.
    eventsPage_ = page;
    const auto [from, to] = range();
    const QString key = profile::rangeKey(from, to) + QLatin1Char('#') + QString::number(page);
    if (!force) {
        const auto it = eventsCache_.constFind(key);
        if (it != eventsCache_.constEnd()) {
            events_ = it->value;
            eventsError_.reset();
            if (fresh(it->fetchedAt)) {
                if (eventsLoading_) {
                    ++eventsSeq_;
                    eventsLoading_ = false;
                }
                notify();
                co_return;
            }
        }
    }
    const int seq = ++eventsSeq_;
    eventsLoading_ = true;
    notify();

    QPointer<ProfileController> self(this);
    std::shared_ptr<HttpMeApi> api = api_;
    std::optional<AccessEventsPage> answer;
    QString failure;
    try {
        answer = co_await api->accessEvents(from, to, page, accessEventsPerPage);
    } catch (const ApiException& e) {
        failure = e.message();
    } catch (...) {
        failure = l10n::tr(QStringLiteral("prof.events.loadFailed"));
    }
    if (!self)
        co_return;
    if (answer)
        eventsCache_.insert(key, {*answer, msClock_()});
    if (disposed_ || seq != eventsSeq_)
        co_return;
    if (answer) {
        events_ = std::move(answer);
        eventsError_.reset();
    } else {
        eventsError_ = failure;
    }
    eventsLoading_ = false;
    notify();
}

QCoro::Task<> ProfileController::refresh() {
    ++generation_;
    const auto [from, to] = range();
    const QString key = profile::rangeKey(from, to);
    overviewCache_.remove(key);
    const QString prefix = key + QLatin1Char('#');
    // Only the current range's event pages are dropped; pages of other ranges stay cached.
    for (auto it = eventsCache_.begin(); it != eventsCache_.end();) {
        if (it.key().startsWith(prefix))
            it = eventsCache_.erase(it);
        else
            ++it;
    }
    // The events reload is started too, but only the overview task goes back to the caller.
    QCoro::Task<> overviewLoad = load(true);
    if (tab_ == ProfileTab::access)
        loadEvents(eventsPage_, true);
    return overviewLoad;
}

void ProfileController::invalidate() {
    overviewCache_.clear();
    eventsCache_.clear();
    // The caches are emptied even after dispose; only the signal is held back.
    if (!disposed_)
        Q_EMIT invalidated();
}

void ProfileController::reloadForPeriod() {
    // A new period always restarts the access log at page 1.
    eventsPage_ = 1;
    load();
    if (tab_ == ProfileTab::access)
        loadEvents(1);
    notify();
}

void ProfileController::setPeriod(ProfilePeriod period) {
    // Choosing custom again is not ignored; it reloads the current custom range.
    if (period == period_ && period != ProfilePeriod::custom)
        return;
    period_ = period;
    reloadForPeriod();
}

void ProfileController::setCustomRange(const QDate& from, const QDate& to) {
    customFrom_ = from;
    customTo_ = to;
    period_ = ProfilePeriod::custom;
    reloadForPeriod();
}

void ProfileController::setTab(ProfileTab tab) {
    if (tab == tab_)
        return;
    tab_ = tab;
    // Events load only when the access tab is shown, not with every overview load.
    if (tab == ProfileTab::access)
        loadEvents(eventsPage_);
    notify();
}

void ProfileController::dispose() {
    // Only sets a flag: running requests still finish and fill the caches, but they no longer
    // change the view or emit changed.
    disposed_ = true;
}

void ProfileController::notify() {
    if (!disposed_)
        Q_EMIT changed();
}
