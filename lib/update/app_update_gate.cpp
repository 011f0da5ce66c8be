/*
 * Polls the server's configuration endpoint for this program's update entry and keeps what that
 * entry says. start() checks at once and arms a 30 s timer; its ticks skip checking while the last
 * success is under 600 s old. Each check is a coroutine started and left to run through detach.
 * apply() stores the minimum build, version and address, emits signals, and passes the entry on to
 * SelfUpdater::maybeInstall.
 */
#include "update/app_update_gate.h"

#include "core/api.h"
#include "core/app_config.h"
#include "core/build_info.h"
#include "update/self_updater.h"

#include <QJsonObject>

#include <cmath>

namespace {

// Starts a task that nobody waits for; every error is dropped.
void detach(QCoro::Task<> task) {
    // The wrapper's catch-all drops any exception the task throws.
    [](QCoro::Task<> t) -> QCoro::Task<> {
        try {
            co_await std::move(t);
        } catch (...) {
        }
    }(std::move(task));
}

std::optional<QString> textOf(const QJsonValue& v) {
    if (v.isString())
        return v.toString();
    if (v.isDouble())
        return QString::number(v.toDouble(), 'g', QLocale::FloatingPointShortest);
    if (v.isBool())
        return QString::fromLatin1(v.toBool() ? "true" : "false");
    return std::nullopt;
}

} // namespace

AppUpdateGate& AppUpdateGate::instance() {
    static AppUpdateGate* gate = new AppUpdateGate();
    return *gate;
}

AppUpdateGate::AppUpdateGate() {
    timer_.setInterval(tickMs);
    connect(&timer_, &QTimer::timeout, this, &AppUpdateGate::tick);
    clock_ = [] { return QDateTime::currentDateTimeUtc(); };
}

void AppUpdateGate::setClock(std::function<QDateTime()> clock) {
    clock_ = clock ? std::move(clock) : [] { return QDateTime::currentDateTimeUtc(); };
}

void AppUpdateGate::reset() {
    timer_.stop();
    const bool wasOutdated = outdated_;
    outdated_ = false;
    minBuild_.reset();
    latestVersion_.reset();
    downloadAddress_.reset();
    lastSuccess_.reset();
    checking_ = false;
    if (wasOutdated)
        Q_EMIT outdatedChanged(false);
}

void AppUpdateGate::start() {
    timer_.stop();
    startCheck();
    timer_.start();
}

void AppUpdateGate::stop() {
    timer_.stop();
}

void AppUpdateGate::tick() {
    // Freshness is measured with the injectable clock. If the last success was 599 s ago the tick
    // does nothing; at 600 s it checks again.
    if (lastSuccess_ && lastSuccess_->secsTo(clock_()) < freshForSeconds)
        return;
    startCheck();
}

void AppUpdateGate::startCheck() {
    detach(check());
}

QCoro::Task<> AppUpdateGate::check() {
    // checking_ keeps checks from overlapping. Without a token nothing is requested and
    // lastSuccess_ stays as it was.
    if (checking_ || !Api::instance().hasToken())
        co_return;
    checking_ = true;
    try {
        const QJsonValue manifest =
            co_await Api::instance().request(QStringLiteral("GET"), QStringLiteral("/v1/app/config"));
        apply(manifest);
        lastSuccess_ = clock_();
    } catch (...) {
        // Silent: the next tick tries again.
    }
    checking_ = false;
}

void AppUpdateGate::apply(const QJsonValue& manifest) {
    const QJsonValue apps = manifest.toObject().value(QLatin1String("apps"));
    const QJsonValue entryValue = apps.toObject().value(QLatin1String(BuildInfo::programName));
    if (!manifest.isObject() || !apps.isObject() || !entryValue.isObject())
        return;
    const QJsonObject entry = entryValue.toObject();
    const QJsonValue min = entry.value(QLatin1String("min_build"));
    // A fractional min_build is truncated, so 41.9 becomes 41. Anything that is not a finite
    // number clears it, and the build is then not outdated.
    minBuild_ = min.isDouble() && std::isfinite(min.toDouble())
                    ? std::optional<long long>(static_cast<long long>(std::trunc(min.toDouble())))
                    : std::nullopt;
    latestVersion_ = textOf(entry.value(QLatin1String("version")));
    downloadAddress_ = textOf(entry.value(QLatin1String("url")));
    const bool outdated = minBuild_ && *minBuild_ > AppConfig::build;
    Q_EMIT manifestChanged();
    // outdatedChanged fires only when the value changes, while manifestChanged fires for every
    // accepted manifest.
    if (outdated != outdated_) {
        outdated_ = outdated;
        Q_EMIT outdatedChanged(outdated_);
    }
    detach(SelfUpdater::maybeInstall(entry));
}
