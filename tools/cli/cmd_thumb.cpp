/*
 * Makes a thumbnail of one image file, writes it to a second path and prints its size and where it
 * came from. Static initialisation of the registration object enters runThumb in the command list,
 * and main finds it there by name. The arguments are checked before the image is loaded; bad ones
 * end with the status of cliUsageError.
 */
#include "cliarguments.h"
#include "clicommand.h"

#include "base/defaults.h"
#include "thumbs/thumbnailloader.h"

#include <QFileInfo>
#include <QImage>

#include <cstdio>

namespace {

int runThumb(const QStringList& args)
{
    unsigned int size = defaults::thumbnailSize;
    cliArguments parsed({{"--size", cliOption::Value, "a number"}});
    if (!parsed.parse(args))
        return cliUsageError("thumb: " + parsed.error());
    if (parsed.isSet("--size")) {
        bool ok = false;
        const uint value = parsed.value("--size").toUInt(&ok);
        // toUInt reports text, negative numbers and overflow through ok, but "0" parses well and
        // so needs its own test.
        if (!ok || value == 0 || value > 16384)
            return cliUsageError(QString("thumb: bad size \"%1\" (1 to 16384)").arg(parsed.value("--size")));
        size = value;
    }
    const QStringList paths = parsed.positional();
    if (paths.size() != 2)
        return cliUsageError("thumb: expected IMAGE and OUT.png");
    const QString& image = paths[0];
    const QString& out = paths[1];
    if (!QFileInfo(image).isFile())
        return cliUsageError(QString("thumb: no such file \"%1\"").arg(image));

    QImage picture;
    const thumbnailLoader::source source = thumbnailLoader::load(image, size, picture);
    if (source == thumbnailLoader::Failed) {
        // A folder load shows its placeholder picture, where this build has one.
        picture = QImage(":/loadFailureImage");
    } else {
        thumbnailLoader::overCheckerBoard(picture);
    }
    // When the placeholder is missing too, the picture is null: no file is written, yet the line
    // below still prints 0x0 and the status is 1.
    if (!picture.isNull()) {
        // A null format lets Qt choose by suffix, which a bare name cannot give: "out.jpg" becomes
        // a JPEG, "out" a PNG.
        const char* format = QFileInfo(out).suffix().isEmpty() ? "PNG" : nullptr;
        if (!picture.save(out, format))
            return cliUsageError(QString("thumb: cannot write \"%1\"").arg(out));
    }
    std::printf("%dx%d %s\n", picture.width(), picture.height(), thumbnailLoader::sourceName(source));
    return source == thumbnailLoader::Failed ? 1 : 0;
}

const cliCommandRegistration registration({
    "thumb",
    "  thumb [--size N] IMAGE OUT.png\n"
    "            writes the thumbnail a folder load makes (N pixels, default 128) and prints\n"
    "            \"WIDTHxHEIGHT SOURCE\" (the upright size), SOURCE one of exif, jpeg, reader, heif,\n"
    "            raw, failed (exit status 1)",
    runThumb,
});

} // namespace
