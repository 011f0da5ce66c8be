/*
 * Sends a periodic presence call and tracks the online flag that results from it. start creates a
 * child QTimer wired to beat, and it also beats once straight away. beat skips while disposed,
 * while a call is still in flight, or when canBeat refuses. send awaits the API and sets online on
 * success and offline only on a NETWORK ApiException; any other failure leaves the flag as it was.
 */
#include "profile/heartbeat_service.h"

#include "core/api_exception.h"
#include "profile/http_me_api.h"

#include <QPointer>
#include <QTimer>

HeartbeatService::HeartbeatService(std::shared_ptr<HttpMeApi> api, std::function<bool()> canBeat,
                                   std::chrono::milliseconds interval, QObject* parent)
    : QObject(parent), api_(std::move(api)), canBeat_(std::move(canBeat)), interval_(interval) {}

HeartbeatService::~HeartbeatService() {
    dispose();
}

bool HeartbeatService::isRunning() const {
    return timer_ != nullptr;
}

void HeartbeatService::start() {
    if (disposed_ || timer_)
        return;
    timer_ = new QTimer(this);
    timer_->setInterval(interval_);
    connect(timer_, &QTimer::timeout, this, &HeartbeatService::beat);
    timer_->start();
    beat();
}

void HeartbeatService::stop() {
    if (!timer_)
        return;
    timer_->stop();
    timer_->deleteLater();
    timer_ = nullptr;
}

void HeartbeatService::dispose() {
    stop();
    disposed_ = true;
}

void HeartbeatService::beat() {
    if (disposed_ || beating_ || !api_)
        return;
    if (canBeat_ && !canBeat_())
        return;
    // Cleared in send once the call settles, so timer ticks that arrive during a slow call are
    // dropped rather than queued.
    beating_ = true;
    send();
}

QCoro::Task<> HeartbeatService::send() {
    QPointer<HeartbeatService> self(this);
    std::shared_ptr<HttpMeApi> api = api_;
    std::optional<bool> result;
    try {
        co_await api->heartbeat();
        result = true;
    } catch (const ApiException& e) {
        if (e.code() == QLatin1String("NETWORK"))
            result = false;
    } catch (...) {
        // Any other failure leaves the connection state as it was.
    }
    // The service may be destroyed while the call is awaited; the QPointer turns that case into an
    // early return before any member is touched.
    if (!self)
        co_return;
    beating_ = false;
    if (result)
        setOnline(*result);
}

void HeartbeatService::setOnline(bool online) {
    if (disposed_ || online_ == online)
        return;
    online_ = online;
    Q_EMIT onlineChanged(online);
}
