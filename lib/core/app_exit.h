#pragma once

#include <memory>

// How the application ends its own process. The program leaves the event loop with the code;
// tests install a recorder instead.
class AppExit {
public:
    virtual ~AppExit() = default;
    virtual void exit(int code) = 0;

    static AppExit& instance();
    // Replaces the process-wide way out; null restores the default.
    static void install(std::unique_ptr<AppExit> exit);

    // The confirmed quit: writes pending preferences to storage, then ends the process.
    static void quit(int code = 0);
};
