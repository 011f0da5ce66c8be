#pragma once

#include <QString>

// The server's base address: the built-in default, overridden by the preference "api_base".
class AppConfig {
public:
    static QString apiBase();
    static void setApiBase(const QString& base);
    // Reads "api_base" (any text, an empty one included, replaces the default).
    static void load();
    static QString defaultApiBase();

    static constexpr const char* version = KORVANTA_VERSION;
    static constexpr int build = KORVANTA_BUILD;
    // "korvanta/1.4.50+92"
    static QString appVersionHeader();
};
