/*
 * Holds the server base address in one function-local static, first set from the build default;
 * setApiBase and load overwrite it, while defaultApiBase answers the build value whatever the
 * current one is.
 */
#include "core/app_config.h"

#include "platform/prefs.h"

namespace {
QString& base() {
    static QString b = QString::fromUtf8(BuildInfo::defaultApiBase);
    return b;
}
} // namespace

QString AppConfig::apiBase() {
    return base();
}

void AppConfig::setApiBase(const QString& b) {
    base() = b;
}

QString AppConfig::defaultApiBase() {
    return QString::fromUtf8(BuildInfo::defaultApiBase);
}

void AppConfig::load() {
    if (const auto stored = Prefs::instance().string(QStringLiteral("api_base")))
        base() = *stored;
}

QString AppConfig::appVersionHeader() {
    return QStringLiteral("%1/%2+%3")
        .arg(QLatin1String(BuildInfo::programName), QLatin1String(version))
        .arg(build);
}
