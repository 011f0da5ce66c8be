/*
 * Turns a picture file into a square JPEG avatar. prepareAvatarFile checks and reads the file on
 * the calling thread, then runs prepareAvatarBytes in a QtConcurrent worker through
 * prepareInWorker. The worker turns each exception into a failure key, so only plain data crosses
 * threads, and the coroutine rethrows any key as AvatarPrepException.
 */
#include "profile/avatar_prep.h"

#include "l10n/l10n.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>
#include <QtConcurrent/QtConcurrentRun>
#include <qcoro/qcorofuture.h>

#include <stdexcept>

namespace {

struct WorkerOutcome {
    QByteArray jpeg;
    QString failureKey;
};

// Exceptions are not sent through the future. Each one is flattened into a key, and any exception
// of an unknown type becomes the generic failure key.
WorkerOutcome prepareInWorker(QByteArray bytes) {
    try {
        return {prepareAvatarBytes(bytes), {}};
    } catch (const AvatarPrepException& e) {
        return {{}, e.key()};
    } catch (...) {
        return {{}, QStringLiteral("set.avatar.failed")};
    }
}

} // namespace

// what_ holds the key's UTF-8 bytes so that what() can return a pointer that lives as long as the
// exception. This relies on key_ being declared before what_, so key_ is already set when what_ is
// built from it.
AvatarPrepException::AvatarPrepException(QString key) : key_(std::move(key)), what_(key_.toUtf8()) {}

QString AvatarPrepException::message() const {
    return l10n::tr(key_);
}

QByteArray prepareAvatarBytes(const QByteArray& bytes) {
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // The format is taken from the bytes, not from a file name. Auto-transform applies the stored
    // orientation, so the crop is cut from the upright image.
    reader.setDecideFormatFromContent(true);
    reader.setAutoTransform(true);
    // The reader's own allocation limit stays in force: a picture that claims huge dimensions is
    // refused before its pixels are allocated.
    const QSize declared = reader.size();
    // A header that reports a zero or negative side is refused before decoding; a size the reader
    // cannot tell (invalid) falls through to read().
    if (declared.isValid() && (declared.width() < 1 || declared.height() < 1))
        throw AvatarPrepException(QStringLiteral("set.avatar.unreadable"));
    QImage image = reader.read();
    if (image.isNull())
        throw AvatarPrepException(QStringLiteral("set.avatar.unreadable"));

    const int side = std::min(image.width(), image.height());
    if (side < avatar::minSide)
        throw AvatarPrepException(QStringLiteral("set.avatar.tooSmall"));
    // This is a centred crop: an 800×600 picture gives side 600, x = 100 and y = 0.
    const int x = (image.width() - side) / 2;
    const int y = (image.height() - side) / 2;
    QImage square = image.copy(x, y, side, side);
    if (square.isNull())
        throw AvatarPrepException(QStringLiteral("set.avatar.failed"));
    // Squares from 96 to 512 px keep their size; larger ones shrink to 512×512.
    if (side > avatar::maxSide)
        square =
            square.scaled(avatar::maxSide, avatar::maxSide, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);

    // Transparent pixels are laid on white.
    QImage flat(square.size(), QImage::Format_RGB32);
    flat.fill(Qt::white);
    {
        QPainter p(&flat);
        p.drawImage(0, 0, square);
    }
    QByteArray out;
    QBuffer sink(&out);
    sink.open(QIODevice::WriteOnly);
    QImageWriter writer(&sink, "jpeg");
    writer.setQuality(avatar::jpegQuality);
    if (!writer.write(flat))
        throw AvatarPrepException(QStringLiteral("set.avatar.failed"));
    return out;
}

QCoro::Task<QByteArray> prepareAvatarFile(QString path) {
    const QFileInfo info(path);
    if (!info.exists() || !info.isFile())
        throw AvatarPrepException(QStringLiteral("set.avatar.notFound"));
    // The size is checked before reading, so files over maxFileBytes are never loaded into memory.
    if (info.size() > avatar::maxFileBytes)
        throw AvatarPrepException(QStringLiteral("set.avatar.tooBig"));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        // A file that disappears between the checks and the open is reported as notFound; other
        // open failures carry the OS error text.
        if (!file.exists())
            throw AvatarPrepException(QStringLiteral("set.avatar.notFound"));
        throw std::runtime_error(file.errorString().toStdString());
    }
    const QByteArray bytes = file.readAll();
    file.close();

    // The worker hands back either the JPEG or the key of its failure. The future is kept in a
    // variable: awaiting a temporary future is not safe with every compiler.
    QFuture<WorkerOutcome> work = QtConcurrent::run(&prepareInWorker, bytes);
    const WorkerOutcome outcome = co_await work;
    if (!outcome.failureKey.isEmpty())
        throw AvatarPrepException(outcome.failureKey);
    co_return outcome.jpeg;
}
