#pragma once

#include <QObject>
#include <QPointer>

#include <chrono>
#include <functional>

class Navigator;
class QTimer;
class QWidget;

// The one meeting-invitation watcher of the process: polls the user's meetings, shows invitation
// banners over the current page and keeps the number of the user's meetings that are live.
// While suspended (the screen is locked) banners are held back until the suspension ends.
class MeetingInviteWatcher : public QObject {
    Q_OBJECT
public:
    static MeetingInviteWatcher& instance();

    static constexpr std::chrono::milliseconds pollInterval{15000};
    static constexpr std::chrono::milliseconds livePollInterval{5000};

    // Stores the callback and the page stack of `page`; when not running, starts polling (at once,
    // then every 15 s). A second start while running only replaces the callback and the page stack.
    void start(QWidget* page, std::function<void()> onOpenMeetings);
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

    Navigator* navigator() const { return navigator_; }
    // Runs the callback given to start (a banner's meeting that is not live was opened).
    void openMeetings();

    // Polls once now.
    void poll();

Q_SIGNALS:
    void liveCountChanged(int count);
    void suspendedChanged(bool suspended);
    // A poll has run (polls are skipped while not running).
    void polled();

private:
    MeetingInviteWatcher() = default;

    QPointer<Navigator> navigator_;
    std::function<void()> onOpenMeetings_;
    QTimer* timer_ = nullptr;
    bool running_ = false;
    bool suspended_ = false;
    int liveCount_ = 0;
};
