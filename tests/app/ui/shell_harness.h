#pragma once

#include "core/app_exit.h"
#include "platform/prefs.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class QWidget;

// Records what happens at the end of the process instead of ending it: every preference flush
// and every exit, in order.
struct ExitLog {
    QStringList events;
};

class RecordingExit : public AppExit {
public:
    explicit RecordingExit(std::shared_ptr<ExitLog> log) : log_(std::move(log)) {}
    void exit(int code) override { log_->events.append(QStringLiteral("exit %1").arg(code)); }

private:
    std::shared_ptr<ExitLog> log_;
};

class RecordingPrefs : public MemoryPrefs {
public:
    explicit RecordingPrefs(std::shared_ptr<ExitLog> log) : log_(std::move(log)) {}
    void sync() override { log_->events.append(QStringLiteral("sync")); }

private:
    std::shared_ptr<ExitLog> log_;
};

// Answers the next modal dialog that opens by clicking its child button of that object name.
void answerNextDialog(const QString& buttonName);

// Lets deleteLater() take effect.
void flushDeletes();
