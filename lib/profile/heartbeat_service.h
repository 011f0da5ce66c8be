#pragma once

#include <QObject>
#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>
#include <memory>

class HttpMeApi;
class QTimer;

// The presence heartbeat: tells the server every minute (and at once on start) that the manager is
// at the workstation, and keeps the last known connection state for the shell's online pill.
class HeartbeatService : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds defaultInterval{60000};

    // `canBeat` is asked before every beat; a beat is skipped while it answers no.
    HeartbeatService(std::shared_ptr<HttpMeApi> api, std::function<bool()> canBeat,
                     std::chrono::milliseconds interval = defaultInterval, QObject* parent = nullptr);
    ~HeartbeatService() override;

    // Starts the periodic beat when it is not running, and beats once at once.
    void start();
    // Sends one beat unless one is still on its way or the beat rule says no.
    void beat();
    // Cancels the periodic beat; a later start begins again.
    void stop();
    // Stops for good: no further beats and no further change notifications.
    void dispose();

    bool online() const { return online_; }
    bool isRunning() const;
    bool isBeating() const { return beating_; }
    bool isDisposed() const { return disposed_; }

Q_SIGNALS:
    void onlineChanged(bool online);

private:
    QCoro::Task<> send();
    void setOnline(bool online);

    std::shared_ptr<HttpMeApi> api_;
    std::function<bool()> canBeat_;
    std::chrono::milliseconds interval_;
    QTimer* timer_ = nullptr;
    bool online_ = true;
    bool beating_ = false;
    bool disposed_ = false;
};
