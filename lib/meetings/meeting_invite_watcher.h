#pragma once

#include <QObject>

#include <chrono>

class QTimer;

// The one meeting-invitation watcher of the process: polls the user's meetings, shows invitation
// banners over the current page and keeps the number of the user's meetings that are live.
// While suspended (the screen is locked) banners are held back until the suspension ends.
class MeetingInviteWatcher : public QObject {
    Q_OBJECT
public:
    static MeetingInviteWatcher& instance();

    static constexpr std::chrono::milliseconds pollInterval{15000};
    static constexpr std::chrono::milliseconds livePollInterval{5000};

    // When not running, starts polling (at once, then every 15 s); a second start does nothing.
    void start();
    // Not running, parked alerts dropped, suspension lifted, timer cancelled, banners cleared.
    void stop();

    bool isRunning() const { return running_; }
    bool suspended() const { return suspended_; }
    // True clears the banners on screen and parks later alerts; false presents the parked ones.
    // Setting the value it already has does nothing.
    void setSuspended(bool suspended);

    // Number of the user's meetings that are live, updated on every poll.
    int liveCount() const { return liveCount_; }
    void setLiveCount(int count);

    // A banner's meeting that is not live was opened: asks the shell for the meetings view.
    void openMeetings();

    // Polls once now.
    void poll();

Q_SIGNALS:
    void liveCountChanged(int count);
    void suspendedChanged(bool suspended);
    // A poll has run (polls are skipped while not running).
    void polled();
    // The shell should show the meetings view.
    void openMeetingsRequested();

private:
    MeetingInviteWatcher() = default;

    QTimer* timer_ = nullptr;
    bool running_ = false;
    bool suspended_ = false;
    int liveCount_ = 0;
};
