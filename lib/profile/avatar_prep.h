#pragma once

#include <QByteArray>
#include <QString>
#include <qcoro/qcorotask.h>

#include <exception>

// A failure of preparing a profile photo; the message is the text of its key in the interface
// language.
class AvatarPrepException : public std::exception {
public:
    explicit AvatarPrepException(QString key);
    const QString& key() const { return key_; }
    QString message() const;
    const char* what() const noexcept override { return what_.constData(); }

private:
    QString key_;
    QByteArray what_;
};

namespace avatar {
inline constexpr qint64 maxFileBytes = 0x1900000; // 25 MB
inline constexpr int minSide = 96;
inline constexpr int maxSide = 512;
inline constexpr int jpegQuality = 86;
} // namespace avatar

// The picture file's bytes turned into a square JPEG of at most 512 px: decoded by content,
// turned upright, the centred square cropped, shrunk when larger, encoded. Raises
// AvatarPrepException ("set.avatar.unreadable", "set.avatar.tooSmall", "set.avatar.failed").
// Touches neither the screen nor the disk, so it runs in a worker thread.
QByteArray prepareAvatarBytes(const QByteArray& bytes);

// Checks and reads the chosen file on the calling thread, then prepares it in a worker. Raises
// AvatarPrepException ("set.avatar.notFound", "set.avatar.tooBig", and the failures above; any other
// failure of the worker becomes "set.avatar.failed"), or std::runtime_error when
// the file cannot be read.
QCoro::Task<QByteArray> prepareAvatarFile(QString path);
