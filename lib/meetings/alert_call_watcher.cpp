/*
 * A process-wide singleton that runs a repeating timer and emits polled on each tick, once at
 * start and once when a suspension ends. Polls are dropped while stopped or suspended. Each start
 * resets the interval to the default, and setPollSeconds can change it later within the clamped
 * range.
 */
#include "meetings/alert_call_watcher.h"

#include <QTimer>

#include <algorithm>

AlertCallWatcher& AlertCallWatcher::instance() {
    static AlertCallWatcher* watcher = new AlertCallWatcher();
    return *watcher;
}

void AlertCallWatcher::start() {
    if (running_)
        return;
    running_ = true;
    if (!timer_) {
        timer_ = new QTimer(this);
        connect(timer_, &QTimer::timeout, this, &AlertCallWatcher::poll);
    }
    interval_ = defaultPollInterval;
    timer_->setInterval(interval_);
    timer_->start();
    poll();
}

void AlertCallWatcher::stop() {
    running_ = false;
    if (timer_)
        timer_->stop();
}

void AlertCallWatcher::setSuspended(bool suspended) {
    if (suspended_ == suspended)
        return;
    suspended_ = suspended;
    Q_EMIT suspendedChanged(suspended);
    if (!suspended)
        poll();
}

void AlertCallWatcher::setPollSeconds(int seconds) {
    // Out-of-range values are held to the bounds, so 1 gives 3 s and 120 gives 60 s. A value set
    // while stopped is lost, because start resets the interval to the default.
    interval_ = std::chrono::seconds(std::clamp(seconds, minPollSeconds, maxPollSeconds));
    if (timer_ && running_)
        timer_->setInterval(interval_);
}

void AlertCallWatcher::poll() {
    if (!running_ || suspended_)
        return;
    Q_EMIT polled();
}
