#pragma once

#include <QDateTime>
#include <QJsonValue>
#include <QObject>
#include <QString>
#include <QTimer>
#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

// Asks the server's update manifest while a manager is signed in, marks this build outdated when the
// server demands a newer one, and hands the manifest entry to the self-updater.
class AppUpdateGate : public QObject {
    Q_OBJECT
public:
    static AppUpdateGate& instance();

    static constexpr int tickMs = 30'000;
    static constexpr int freshForSeconds = 600;

    // Checks at once, then every 30 s (at most once per 600 s after a successful check).
    void start();
    void stop();
    // One check; errors are swallowed.
    QCoro::Task<> check();
    // Takes over one manifest ({"apps": {"korvanta": {...}}}); anything else changes nothing.
    void apply(const QJsonValue& manifest);
    // One tick of the periodic timer.
    void tick();

    bool isOutdated() const { return outdated_; }
    std::optional<long long> minimumBuild() const { return minBuild_; }
    std::optional<QString> latestVersion() const { return latestVersion_; }
    std::optional<QString> downloadAddress() const { return downloadAddress_; }
    std::optional<QDateTime> lastSuccess() const { return lastSuccess_; }
    bool isChecking() const { return checking_; }

    // The source of "now" (UTC); tests drive it.
    void setClock(std::function<QDateTime()> clock);
    // Forgets every value (tests; a new process starts like this).
    void reset();

Q_SIGNALS:
    void outdatedChanged(bool outdated);
    void manifestChanged();

private:
    AppUpdateGate();
    void startCheck();

    QTimer timer_;
    bool outdated_ = false;
    std::optional<long long> minBuild_;
    std::optional<QString> latestVersion_;
    std::optional<QString> downloadAddress_;
    std::optional<QDateTime> lastSuccess_;
    bool checking_ = false;
    std::function<QDateTime()> clock_;
};
