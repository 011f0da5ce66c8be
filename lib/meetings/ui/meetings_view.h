#pragma once

#include <QWidget>

// The video-meetings section: upcoming meetings and history.
class MeetingsView : public QWidget {
    Q_OBJECT
public:
    // 0 opens on the upcoming meetings, 1 on the history.
    explicit MeetingsView(int initialTab = 0, QWidget* parent = nullptr);

    int initialTab() const { return initialTab_; }
    // Reloads the upcoming meetings (and the history once it was opened).
    void reload();
    int reloadCount() const { return reloads_; }

private:
    int initialTab_;
    int reloads_ = 0;
};
