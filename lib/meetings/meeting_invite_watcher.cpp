/*
 * A process-wide singleton that runs a timer and emits polled on each tick while running. The
 * timer ticks every 5 s while the live count is above zero and every 15 s otherwise. Suspension
 * here is only a flag with a change signal: polls still run while suspended, and stop lifts the
 * flag. Opening meetings is passed on as a signal.
 */
#include "meetings/meeting_invite_watcher.h"

#include <QTimer>

MeetingInviteWatcher& MeetingInviteWatcher::instance() {
    static MeetingInviteWatcher* watcher = new MeetingInviteWatcher();
    return *watcher;
}

void MeetingInviteWatcher::start() {
    if (running_)
        return;
    running_ = true;
    if (!timer_) {
        timer_ = new QTimer(this);
        connect(timer_, &QTimer::timeout, this, &MeetingInviteWatcher::poll);
    }
    timer_->setInterval(liveCount_ > 0 ? livePollInterval : pollInterval);
    timer_->start();
    poll();
}

void MeetingInviteWatcher::stop() {
    running_ = false;
    if (timer_)
        timer_->stop();
    if (suspended_) {
        suspended_ = false;
        Q_EMIT suspendedChanged(false);
    }
}

void MeetingInviteWatcher::setSuspended(bool suspended) {
    if (suspended_ == suspended)
        return;
    suspended_ = suspended;
    Q_EMIT suspendedChanged(suspended);
}

void MeetingInviteWatcher::setLiveCount(int count) {
    // Negative counts are treated as 0. The interval only differs between zero and nonzero counts,
    // but every change of the count emits liveCountChanged.
    count = std::max(0, count);
    if (liveCount_ == count)
        return;
    liveCount_ = count;
    if (timer_ && running_)
        timer_->setInterval(liveCount_ > 0 ? livePollInterval : pollInterval);
    Q_EMIT liveCountChanged(count);
}

void MeetingInviteWatcher::openMeetings() {
    Q_EMIT openMeetingsRequested();
}

void MeetingInviteWatcher::poll() {
    if (!running_)
        return;
    Q_EMIT polled();
}
