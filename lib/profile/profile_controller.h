#pragma once

#include "profile/me_records.h"

#include <QHash>
#include <QObject>
#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class HttpMeApi;

// The reporting periods and tabs of the dashboard, in the order their bars show them.
enum class ProfilePeriod { thisMonth, lastMonth, threeMonths, thisYear, custom };
enum class ProfileTab { attendance, access, salary, orders };

namespace profile {
QString periodName(ProfilePeriod period); // "thisMonth", ...
QString tabName(ProfileTab tab);          // "attendance", ...
inline constexpr ProfilePeriod allPeriods[] = {ProfilePeriod::thisMonth, ProfilePeriod::lastMonth,
                                               ProfilePeriod::threeMonths, ProfilePeriod::thisYear,
                                               ProfilePeriod::custom};
inline constexpr ProfileTab allTabs[] = {ProfileTab::attendance, ProfileTab::access, ProfileTab::salary,
                                         ProfileTab::orders};
// The days of a period on `today` (both inclusive); the custom days fill in the custom period.
QPair<QDate, QDate> periodRange(ProfilePeriod period, const QDate& today,
                                const std::optional<QDate>& customFrom, const std::optional<QDate>& customTo);
// "yyyy-MM-dd|yyyy-MM-dd".
QString rangeKey(const QDate& from, const QDate& to);
} // namespace profile

// The controller of the personal dashboard: period, tab, and the caches of the overview and of the
// access events. The shell owns one for its whole life so that the caches survive switching views.
// Answers are cached for 20 s by date range; only the latest request of each kind may change what
// is shown.
class ProfileController : public QObject {
    Q_OBJECT
public:
    using Tab = ProfileTab;

    static constexpr int cacheFreshSeconds = 20;
    static constexpr int accessEventsPerPage = 30;

    // Uses the process-wide REST client.
    explicit ProfileController(QObject* parent = nullptr);
    explicit ProfileController(std::shared_ptr<HttpMeApi> api, QObject* parent = nullptr);
    ~ProfileController() override;

    // The clock of cache freshness in milliseconds (a monotonic clock unless replaced in tests).
    void setCacheClock(std::function<qint64()> msClock);

    ProfilePeriod period() const { return period_; }
    ProfileTab tab() const { return tab_; }
    std::optional<QDate> customFrom() const { return customFrom_; }
    std::optional<QDate> customTo() const { return customTo_; }
    // Today on the business clock.
    QDate today() const;
    QPair<QDate, QDate> range() const;
    const std::optional<MeOverview>& overview() const { return overview_; }
    bool loading() const { return loading_; }
    const std::optional<QString>& error() const { return error_; }
    // Whether the overview on screen belongs to the chosen period.
    bool dataIsCurrent() const;
    const std::optional<AccessEventsPage>& events() const { return events_; }
    bool eventsLoading() const { return eventsLoading_; }
    const std::optional<QString>& eventsError() const { return eventsError_; }
    int eventsPage() const { return eventsPage_; }
    // Whether an answer for these days is in the overview cache (fresh or not).
    bool hasCachedOverview(const QDate& from, const QDate& to) const;
    // The number of forced refreshes so far.
    int generation() const { return generation_; }

    // Loads what the dashboard lacks (nothing when the caches are fresh).
    void ensureLoaded();
    QCoro::Task<> load(bool force = false);
    QCoro::Task<> loadEvents(int page, bool force = false);
    // Drops the cached overview and access events of the current period and reloads them.
    QCoro::Task<> refresh();
    // Clears both caches without loading or notifying.
    void invalidate();
    void setPeriod(ProfilePeriod period);
    void setCustomRange(const QDate& from, const QDate& to);
    void setTab(ProfileTab tab);
    // No more notifications.
    void dispose();
    bool isDisposed() const { return disposed_; }

    HttpMeApi& api() const { return *api_; }

Q_SIGNALS:
    void changed();
    void invalidated();

private:
    template <typename T> struct Cached {
        T value;
        qint64 fetchedAt = 0;
    };
    bool fresh(qint64 fetchedAt) const;
    void reloadForPeriod();
    void notify();

    std::shared_ptr<HttpMeApi> api_;
    std::function<qint64()> msClock_;
    ProfilePeriod period_ = ProfilePeriod::thisMonth;
    std::optional<QDate> customFrom_;
    std::optional<QDate> customTo_;
    ProfileTab tab_ = ProfileTab::attendance;
    std::optional<MeOverview> overview_;
    std::optional<QString> shownKey_;
    bool loading_ = false;
    std::optional<QString> error_;
    int overviewSeq_ = 0;
    QHash<QString, Cached<MeOverview>> overviewCache_;
    std::optional<AccessEventsPage> events_;
    bool eventsLoading_ = false;
    std::optional<QString> eventsError_;
    int eventsPage_ = 1;
    int eventsSeq_ = 0;
    QHash<QString, Cached<AccessEventsPage>> eventsCache_;
    int generation_ = 0;
    bool disposed_ = false;
};
