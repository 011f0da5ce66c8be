#pragma once

#include <QObject>

#include <memory>

class HttpMeApi;

// The controller of the personal dashboard: period, tab, and the caches of the overview and of the
// access events. The shell owns one for its whole life so that the caches survive switching views.
class ProfileController : public QObject {
    Q_OBJECT
public:
    enum class Tab { attendance, access, salary, orders };

    static constexpr int cacheFreshSeconds = 20;
    static constexpr int accessEventsPerPage = 30;

    explicit ProfileController(QObject* parent = nullptr);
    ~ProfileController() override;

    Tab tab() const { return tab_; }
    // The number of the latest forced load (answers of older ones are dropped).
    int generation() const { return generation_; }

    // Loads what the dashboard lacks (nothing when the caches are fresh).
    void ensureLoaded();
    // Drops the cached overview and access events of the current period and reloads them.
    void refresh();
    // Clears both caches without loading.
    void invalidate();
    // No more notifications.
    void dispose();
    bool isDisposed() const { return disposed_; }

    HttpMeApi& api() const { return *api_; }

Q_SIGNALS:
    void changed();
    void invalidated();

private:
    void notify();

    std::shared_ptr<HttpMeApi> api_;
    Tab tab_ = Tab::attendance;
    int generation_ = 0;
    bool disposed_ = false;
};
