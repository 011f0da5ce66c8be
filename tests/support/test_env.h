#pragma once

// Puts the process in a clean state for a test: QStandardPaths test mode, memory preferences,
// memory secret store, Uzbek interface language.
void resetTestEnvironment();
