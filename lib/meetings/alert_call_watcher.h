#pragma once

#include <QObject>

#include <chrono>

class QTimer;

// The one alert-call watcher of the process: polls the alert-call inbox and rings when a call
// arrives. While suspended (the screen is locked) every poll is skipped.
class AlertCallWatcher : public QObject {
    Q_OBJECT
public:
    static AlertCallWatcher& instance();

    static constexpr std::chrono::milliseconds defaultPollInterval{8000};
    static constexpr int minPollSeconds = 3;
    static constexpr int maxPollSeconds = 60;

    // When not running, starts polling (at once, then every 8 s
    // until the inbox names another interval).
    void start();
    // Not running, timer cancelled, handled call ids forgotten, any ringing stopped. The
    // suspension is left as it is.
    void stop();

    bool isRunning() const { return running_; }
    bool suspended() const { return suspended_; }
    // Ignored when unchanged; leaving suspension polls at once (while running).
    void setSuspended(bool suspended);

    // The interval the inbox asked for, held within 3 to 60 s.
    void setPollSeconds(int seconds);
    std::chrono::milliseconds pollInterval() const { return interval_; }

    // Polls once now (skipped while suspended or not running).
    void poll();

Q_SIGNALS:
    void suspendedChanged(bool suspended);
    // A poll has run.
    void polled();

private:
    AlertCallWatcher() = default;

    QTimer* timer_ = nullptr;
    std::chrono::milliseconds interval_ = defaultPollInterval;
    bool running_ = false;
    bool suspended_ = false;
};
