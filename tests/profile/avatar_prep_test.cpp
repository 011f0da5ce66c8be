/*
 * Tests avatar preparation. prepareAvatarBytes turns encoded image bytes into a square JPEG cut
 * from the centre. prepareAvatarFile does the same for a path through an asynchronous task that
 * awaitTask waits on. Refusals come as AvatarPrepException carrying a translation key, which
 * failureKey pulls out so each can be compared as a plain string. Source pictures are built in
 * memory with red margins around a green square, so a few output pixels show which part was kept.
 */
#include "profile/avatar_prep.h"

#include "l10n/l10n.h"
#include "support/await.h"
#include "support/test_env.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Encodes through QImageWriter into an in-memory buffer. A non-empty t is also written as the
// stored orientation.
QByteArray encode(const QImage& image, const char* format, QImageIOHandler::Transformations t = {}) {
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    if (t)
        writer.setTransformation(t);
    writer.write(image);
    return out;
}

// Reports the format the reader detects from the bytes themselves, which is how the output is
// shown to be JPEG.
QByteArray formatOf(const QByteArray& bytes) {
    QBuffer buffer;
    buffer.setData(bytes);
    QImageReader reader(&buffer);
    return reader.format();
}

// Reads back the orientation the reader finds stored in the bytes.
QImageIOHandler::Transformations storedTransformation(const QByteArray& bytes) {
    QBuffer buffer;
    buffer.setData(bytes);
    QImageReader reader(&buffer);
    return reader.transformation();
}

// A JPEG with an orientation tag (6: turn a quarter clockwise to show it) put in after its start.
QByteArray withOrientation6(const QByteArray& jpeg) {
    const QByteArray exif = QByteArray::fromHex("FFE10022"
                                                "457869660000"
                                                "49492A0008000000"
                                                "0100"
                                                "120103000100000006000000"
                                                "00000000");
    return jpeg.left(2) + exif + jpeg.mid(2);
}

QImage decode(const QByteArray& bytes) {
    return QImage::fromData(bytes);
}

// Red margins around a green centre square of the given side.
QImage framed(int w, int h) {
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(Qt::red);
    const int side = std::min(w, h);
    QPainter p(&image);
    // Integer halving puts the odd pixel on the far side. For 601 by 600, a 600 square sits at x
    // 0, leaving one red column at x 600.
    p.fillRect(QRect((w - side) / 2, (h - side) / 2, side, side), Qt::green);
    return image;
}

// Loose thresholds allow for JPEG's lossy colours, since an exact green is not expected back.
bool greenish(QRgb c) {
    return qGreen(c) > 180 && qRed(c) < 80;
}

// Returns the key of an AvatarPrepException thrown by run, or an empty string if nothing is
// thrown, so a missing refusal fails the comparison. Other exception types pass through.
QString failureKey(const std::function<void()>& run) {
    try {
        run();
    } catch (const AvatarPrepException& e) {
        return e.key();
    }
    return {};
}

} // namespace

class AvatarPrepTest : public QObject {
    Q_OBJECT

private:
    // One temporary directory serves every test in the class and is removed with the test object.
    QTemporaryDir dir;
    QString writeFile(const QString& name, const QByteArray& bytes, qint64 padTo = -1) {
        const QString path = dir.filePath(name);
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(bytes);
        // Extending with resize fills the new bytes with zeros. This gives a file of an exact size
        // whose picture stays readable.
        if (padTo > 0)
            f.resize(padTo);
        return path;
    }

private Q_SLOTS:
    void init() {
        resetTestEnvironment();
        L10n::notifier().setValue(AppLang::en);
    }

    void squares_data() {
        QTest::addColumn<int>("w");
        QTest::addColumn<int>("h");
        QTest::addColumn<int>("side");
        // The expected side is the shorter source side capped at 512: 4000 by 3000 gives 512, and
        // 300 by 700 keeps 300.
        QTest::newRow("landscape photo") << 4000 << 3000 << 512;
        QTest::newRow("half pixel dropped") << 601 << 600 << 512;
        QTest::newRow("portrait") << 300 << 700 << 300;
        QTest::newRow("smallest") << 96 << 96 << 96;
    }
    void squares() {
        QFETCH(int, w);
        QFETCH(int, h);
        QFETCH(int, side);
        const QByteArray jpeg = prepareAvatarBytes(encode(framed(w, h), "png"));
        QVERIFY(jpeg.startsWith("\xFF\xD8"));
        QCOMPARE(formatOf(jpeg), QByteArray("jpeg"));
        const QImage out = decode(jpeg);
        QCOMPARE(out.size(), QSize(side, side));
        // Only the centred square was kept: its corners are green, no red margin.
        for (const QPoint pt :
             {QPoint(1, 1), QPoint(side - 2, 1), QPoint(1, side - 2), QPoint(side - 2, side - 2)})
            QVERIFY2(greenish(out.pixel(pt)), qPrintable(QString::number(out.pixel(pt), 16)));
    }

    void refusals() {
        // A 300 by 95 picture is refused because its shorter side is under 96, whatever its width.
        QCOMPARE(failureKey([] { prepareAvatarBytes(encode(framed(300, 95), "png")); }),
                 QString("set.avatar.tooSmall"));
        QByteArray noise(4096, 0);
        for (char& c : noise)
            c = static_cast<char>(QRandomGenerator::global()->generate());
        QCOMPARE(failureKey([&] { prepareAvatarBytes(noise); }), QString("set.avatar.unreadable"));
        QCOMPARE(failureKey([] { prepareAvatarBytes({}); }), QString("set.avatar.unreadable"));
        AvatarPrepException e("set.avatar.tooSmall");
        QCOMPARE(e.message(), QString("The image is too small (at least 96×96 px)"));
    }

    void orientationIsApplied() {
        QImage marked(300, 150, QImage::Format_RGB32);
        marked.fill(Qt::red);
        QPainter(&marked).fillRect(QRect(0, 0, 300, 75), Qt::green); // top half green
        const QByteArray tagged = withOrientation6(encode(marked, "jpeg"));
        // Checks first that the reader sees the inserted tag as a quarter turn, so a failure here
        // points at the fixture rather than the preparation.
        QCOMPARE(storedTransformation(tagged), QImageIOHandler::TransformationRotate90);
        const QImage out = decode(prepareAvatarBytes(tagged));
        // Upright it is 150 x 300 and the green half is on the right; the square keeps that.
        QCOMPARE(out.size(), QSize(150, 150));
        QVERIFY(greenish(out.pixel(140, 75)));
        QVERIFY(!greenish(out.pixel(10, 75)));
    }

    void contentDecidesTheFormat() {
        // JPEG bytes under a .png name still come back as a 200 square, kept at its own size since
        // it is under 512.
        const QString path = writeFile("photo.png", encode(framed(200, 200), "jpeg"));
        const QByteArray out = awaitTask(prepareAvatarFile(path));
        QCOMPARE(decode(out).size(), QSize(200, 200));
    }

    void fileChecks() {
        QCOMPARE(failureKey([&] { awaitTask(prepareAvatarFile(dir.filePath("gone.jpg"))); }),
                 QString("set.avatar.notFound"));
        const QByteArray png = encode(framed(120, 120), "png");
        // One byte over avatar::maxFileBytes is refused; the padded file below shows the bound
        // itself is allowed.
        const QString over = writeFile("over.png", png, avatar::maxFileBytes + 1);
        QCOMPARE(failureKey([&] { awaitTask(prepareAvatarFile(over)); }), QString("set.avatar.tooBig"));
        // Exactly 25 MB (the picture followed by padding) is accepted.
        const QString limit = writeFile("limit.png", png, avatar::maxFileBytes);
        QCOMPARE(decode(awaitTask(prepareAvatarFile(limit))).size(), QSize(120, 120));
        // 2048 bytes of x under a .jpg name is refused as unreadable, so the extension alone does
        // not make a file acceptable.
        const QString noise = writeFile("noise.jpg", QByteArray(2048, 'x'));
        QCOMPARE(failureKey([&] { awaitTask(prepareAvatarFile(noise)); }), QString("set.avatar.unreadable"));
    }
};

QTEST_MAIN(AvatarPrepTest)
#include "avatar_prep_test.moc"
