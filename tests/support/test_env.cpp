/*
 * Switches QStandardPaths into test mode and installs in-memory preferences and secret store.
 */
#include "support/test_env.h"

#include "platform/prefs.h"
#include "platform/secret_store.h"

#include <QStandardPaths>

void resetTestEnvironment() {
    QStandardPaths::setTestModeEnabled(true);
    Prefs::install(std::make_unique<MemoryPrefs>());
    SecretStore::install(std::make_unique<MemorySecretStore>());
}
