/*
 * Downloads, verifies and launches a newer installer described by a manifest entry, then quits the
 * application. maybeInstall does nothing while an attempt is running or a wizard is open. It
 * requires a build number above the current one, an allowed address and a 64-character SHA-256
 * digest. It downloads into a fresh temporary folder, compares digests and starts the installer
 * through a replaceable launcher. The running flag and the wizard count are function-local statics
 * shared by every call.
 */
#include "update/self_updater.h"

#include "core/app_config.h"
#include "core/app_exit.h"
#include "core/build_info.h"

#include <QCryptographicHash>
#include <QFile>
#include <QHostAddress>
#include <QJsonValue>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QProcess>
#include <QTemporaryDir>
#include <QUrl>
#include <qcoro/qcorosignal.h>

#include <cmath>

namespace {

int& wizards() {
    static int n = 0;
    return n;
}

bool& runningFlag() {
    static bool r = false;
    return r;
}

class ProcessLauncher : public InstallerLauncher {
public:
    bool startDetached(const QString& program, const QStringList& arguments) override {
        return QProcess::startDetached(program, arguments);
    }
};

std::unique_ptr<InstallerLauncher>& currentLauncher() {
    static std::unique_ptr<InstallerLauncher> l;
    return l;
}

// Resets the running flag however the attempt ends.
struct RunningScope {
    RunningScope() { runningFlag() = true; }
    ~RunningScope() { runningFlag() = false; }
};

// Downloads `address` into `path` without any of the REST client's headers (no token).
QCoro::Task<bool> download(QString address, QString path) {
    QNetworkAccessManager nam;
    QNetworkRequest request{QUrl(address)};
    request.setTransferTimeout(SelfUpdater::receiveTimeoutMs);
    // Redirects are followed, except those from https to http.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        co_return false;
    QNetworkReply* reply = nam.get(request);
    bool writeFailed = false;
    // Chunks are written to the file as they arrive, and any short write marks the download as
    // failed.
    QObject::connect(reply, &QNetworkReply::readyRead, reply, [&] {
        const QByteArray chunk = reply->readAll();
        if (file.write(chunk) != chunk.size())
            writeFailed = true;
    });
    if (!reply->isFinished())
        co_await qCoro(reply, &QNetworkReply::finished);
    // Data that arrived after the last readyRead is written here.
    const QByteArray rest = reply->readAll();
    if (file.write(rest) != rest.size())
        writeFailed = true;
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const bool ok =
        reply->error() == QNetworkReply::NoError && status >= 200 && status <= 299 && !writeFailed;
    reply->deleteLater();
    file.close();
    // Success needs no network error, a 2xx status, every write complete, and no file error after
    // closing.
    co_return ok&& file.error() == QFileDevice::NoError;
}

// Returns an empty string on any read failure, and maybeInstall treats that as the end of the
// attempt.
QString sha256OfFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!hash.addData(&file))
        return QString();
    return QString::fromLatin1(hash.result().toHex());
}

} // namespace

int SelfUpdater::openWizards() {
    return wizards();
}

void SelfUpdater::wizardOpened() {
    ++wizards();
}

void SelfUpdater::wizardClosed() {
    // The count never goes below zero, even for an unmatched close.
    wizards() = std::max(0, wizards() - 1);
}

bool SelfUpdater::running() {
    return runningFlag();
}

void SelfUpdater::installLauncher(std::unique_ptr<InstallerLauncher> launcher) {
    currentLauncher() = std::move(launcher);
}

InstallerLauncher& SelfUpdater::launcher() {
    auto& l = currentLauncher();
    // If no launcher was installed, a default one that starts a real detached process is created
    // on first use.
    if (!l)
        l = std::make_unique<ProcessLauncher>();
    return *l;
}

bool SelfUpdater::isAllowedAddress(const QString& address) {
    const QUrl url(address, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty())
        return false;
    if (url.scheme() == QLatin1String("https"))
        return true;
    if (url.scheme() == QLatin1String("http")) {
        if (url.host() == QLatin1String("localhost"))
            return true;
        const QHostAddress host(url.host());
        return !host.isNull() && host.isLoopback();
    }
    return false;
}

QCoro::Task<> SelfUpdater::maybeInstall(QJsonObject entry) {
    if (running() || openWizards() >= 1)
        co_return;
    const QJsonValue buildValue = entry.value(QLatin1String("build"));
    std::optional<long long> build;
    if (buildValue.isDouble()) {
        const double b = buildValue.toDouble();
        if (!std::isfinite(b))
            co_return;
        build = static_cast<long long>(std::trunc(b));
    } else if (!buildValue.isUndefined() && !buildValue.isNull()) {
        co_return; // a build number of another kind ends the attempt
    }
    auto text = [&](const char* key) {
        const QJsonValue v = entry.value(QLatin1String(key));
        if (v.isString())
            return v.toString();
        if (v.isDouble())
            return QString::number(v.toDouble(), 'g', QLocale::FloatingPointShortest);
        return QString();
    };
    const QString address = text("url");
    // The digest is lower-cased to match the lower-case hex that sha256OfFile returns.
    const QString digest = text("sha256").toLower();
    if (!build || *build <= AppConfig::build || address.isEmpty() || digest.size() != 64)
        co_return;
    // Installers come only over https (plain http only from this machine, for tests).
    if (!isAllowedAddress(address))
        co_return;

    // From here running() stays true across every await, so manifests applied during the download
    // do not start a second attempt.
    RunningScope scope;
    // A private folder of our own (random name, owner-only): nobody else can plant or swap the file.
    QTemporaryDir dir;
    if (!dir.isValid())
        co_return;
    const QString path = dir.filePath(
        QStringLiteral("%1-update-%2.exe").arg(QLatin1String(BuildInfo::programName)).arg(*build));
    const bool downloaded = co_await download(address, path);
    if (!downloaded)
        co_return; // the folder and the partial file go with it

    const QString actual = sha256OfFile(path);
    if (actual.isEmpty())
        co_return;
    // A wizard opened during the download also ends the attempt, and the file is removed.
    if (actual != digest || openWizards() >= 1) {
        QFile::remove(path);
        co_return;
    }
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    // Silent-install switches for the installer. If it cannot be started, returning lets the
    // temporary folder be removed.
    if (!launcher().startDetached(path, {"/VERYSILENT", "/SUPPRESSMSGBOXES", "/NORESTART"}))
        co_return;
    // The installer runs from our folder: keep it.
    dir.setAutoRemove(false);
    // The application exits with code 0 only after the installer has started.
    AppExit::quit(0);
}
