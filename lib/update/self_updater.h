#pragma once

#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <qcoro/qcorotask.h>

#include <memory>

// Starts a downloaded installer. The program starts it as a detached process; tests record it.
class InstallerLauncher {
public:
    virtual ~InstallerLauncher() = default;
    // Starts `program` directly (never through a shell) with `arguments`; true when it started.
    virtual bool startDetached(const QString& program, const QStringList& arguments) = 0;
};

// Installs a newer build offered by the update manifest: download, SHA-256 check, start, exit.
// Never while an order wizard is open, so that no order being built is lost.
class SelfUpdater {
public:
    // The number of order wizards that exist at the moment.
    static int openWizards();
    static void wizardOpened();
    static void wizardClosed(); // never below zero

    static bool running();

    // One installation attempt for a manifest entry ("build", "url", "sha256"); may end the process.
    static QCoro::Task<> maybeInstall(QJsonObject entry);

    // Where installers may come from: https, or http to a loopback host (tests).
    static bool isAllowedAddress(const QString& address);

    static void installLauncher(std::unique_ptr<InstallerLauncher> launcher); // null: the default
    static InstallerLauncher& launcher();

    static constexpr int receiveTimeoutMs = 900'000;
};

// Counts one order wizard for as long as it lives.
class OpenWizardGuard {
public:
    OpenWizardGuard() { SelfUpdater::wizardOpened(); }
    ~OpenWizardGuard() { SelfUpdater::wizardClosed(); }
    OpenWizardGuard(const OpenWizardGuard&) = delete;
    OpenWizardGuard& operator=(const OpenWizardGuard&) = delete;
};
