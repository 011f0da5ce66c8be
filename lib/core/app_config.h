#pragma once

#include "core/build_info.h"

#include <QString>

// The server's base address: the built-in default, overridden by the preference "api_base".
class AppConfig {
public:
    static QString apiBase();
    static void setApiBase(const QString& base);
    // Reads "api_base" (any text, an empty one included, replaces the default).
    static void load();
    static QString defaultApiBase();

    static constexpr const char* version = BuildInfo::version;
    static constexpr int build = BuildInfo::build;
    // "korvanta/1.4.50+92"
    static QString appVersionHeader();
};
