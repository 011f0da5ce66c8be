#include "core/app_config.h"

#include "platform/prefs.h"

namespace {
QString& base() {
    static QString b = QStringLiteral(KORVANTA_API_BASE);
    return b;
}
} // namespace

QString AppConfig::apiBase() { return base(); }

void AppConfig::setApiBase(const QString& b) { base() = b; }

QString AppConfig::defaultApiBase() { return QStringLiteral(KORVANTA_API_BASE); }

void AppConfig::load() {
    if (const auto stored = Prefs::instance().string(QStringLiteral("api_base")))
        base() = *stored;
}

QString AppConfig::appVersionHeader() {
    return QStringLiteral("korvanta/%1+%2").arg(QLatin1String(version)).arg(build);
}
