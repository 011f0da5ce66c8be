#include "core/app_exit.h"

#include "platform/prefs.h"

#include <QCoreApplication>

#include <cstdlib>

namespace {

class EventLoopExit : public AppExit {
public:
    void exit(int code) override {
        // Leaving the main loop lets the host program return the code; without a running
        // application there is nothing to leave, so the process ends directly.
        if (QCoreApplication::instance())
            QCoreApplication::exit(code);
        else
            std::exit(code);
    }
};

std::unique_ptr<AppExit>& slot() {
    static std::unique_ptr<AppExit> current = std::make_unique<EventLoopExit>();
    return current;
}

} // namespace

AppExit& AppExit::instance() {
    return *slot();
}

void AppExit::install(std::unique_ptr<AppExit> exit) {
    slot() = exit ? std::move(exit) : std::make_unique<EventLoopExit>();
}

void AppExit::quit(int code) {
    try {
        Prefs::instance().sync();
    } catch (...) {
        // A store that cannot be written must not keep the manager from quitting.
    }
    instance().exit(code);
}
