#include "core/lock.h"

#include "platform/prefs.h"

#include <QCryptographicHash>

namespace {

// Fixed salt shared by every workstation; stored digests depend on it, so it never changes.
const QByteArray kSalt = QByteArrayLiteral("qvx:");

// Compares without an early exit, so the time taken does not tell how much of a digest matched.
bool sameText(const QByteArray& a, const QByteArray& b) {
    if (a.size() != b.size())
        return false;
    unsigned char diff = 0;
    for (qsizetype i = 0; i < a.size(); ++i)
        diff |= static_cast<unsigned char>(a[i] ^ b[i]);
    return diff == 0;
}

} // namespace

Lock& Lock::instance() {
    static Lock lock;
    return lock;
}

bool Lock::isValidPin(const QString& pin) {
    if (pin.size() < minDigits || pin.size() > maxDigits)
        return false;
    for (const QChar c : pin) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    }
    return true;
}

QString Lock::digest(const QString& pin) {
    return QString::fromLatin1(
        QCryptographicHash::hash(kSalt + pin.toUtf8(), QCryptographicHash::Sha256).toHex());
}

bool Lock::isSet() const {
    const auto stored = Prefs::instance().string(prefKey);
    return stored && !stored->isEmpty();
}

bool Lock::verify(const QString& pin) const {
    const auto stored = Prefs::instance().string(prefKey);
    if (!stored || stored->isEmpty())
        return false;
    return sameText(stored->toLatin1(), digest(pin).toLatin1());
}

bool Lock::setPin(const QString& pin) {
    if (!isValidPin(pin))
        return false;
    Prefs::instance().setString(prefKey, digest(pin));
    Prefs::instance().sync();
    return true;
}

void Lock::clear() {
    Prefs::instance().remove(prefKey);
    Prefs::instance().sync();
}
