#pragma once

#include <QString>

// The PIN of this computer. Only a salted SHA-256 digest is kept, under the preference
// "korvanta_pin_hash" (64 lower-case hexadecimal digits); the PIN itself is never stored.
// The state is not tied to the signed-in user and survives restarts.
class Lock {
public:
    static Lock& instance();

    static constexpr int minDigits = 4;
    static constexpr int maxDigits = 6;
    static inline const QString prefKey = QStringLiteral("korvanta_pin_hash");

    // A PIN can be chosen only as 4 to 6 ASCII digits: the lock page accepts nothing else, so any
    // other PIN would lock the manager out of the workstation.
    static bool isValidPin(const QString& pin);

    // Yes when a non-empty digest is stored.
    bool isSet() const;
    // Yes when a digest is stored and `pin` hashes to it; no when no PIN is set.
    bool verify(const QString& pin) const;
    // Stores the digest of `pin`, replacing any earlier one. Refuses (false, nothing changed) a PIN
    // that is not 4 to 6 ASCII digits.
    [[nodiscard]] bool setPin(const QString& pin);
    // Removes the PIN.
    void clear();

private:
    Lock() = default;
    static QString digest(const QString& pin);
};
