// Writes Quib's icon as PNGs for the desktop's icon theme, from the same
// picture the windows carry, so there is one drawing of it: FOLDER/NxN/apps/
// quib.png for each size N given. Whole multiples of the picture's size keep
// its pixels sharp; other sizes are scaled smoothly.
#include <QDir>
#include <QImage>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {
#include "window/quib.xpm"
}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s FOLDER SIZE...\n", argv[0]);
        return 2;
    }
    const QImage icon(quib_xpm);
    if (icon.isNull()) {
        std::fprintf(stderr, "%s: the icon does not read as a picture\n", argv[0]);
        return 1;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    for (int i = 2; i < argc; ++i) {
        char* end = nullptr;
        const long size = std::strtol(argv[i], &end, 10);
        if (end == argv[i] || *end != '\0' || size < 1 || size > 1024) {
            std::fprintf(stderr, "%s: not an icon size: %s\n", argv[0], argv[i]);
            return 2;
        }
        const int n = static_cast<int>(size);
        const Qt::TransformationMode mode =
            n % icon.width() == 0 ? Qt::FastTransformation : Qt::SmoothTransformation;
        const QImage scaled = n == icon.width() ? icon : icon.scaled(n, n, Qt::IgnoreAspectRatio, mode);
        const QString dir = QStringLiteral("%1/%2x%2/apps").arg(folder).arg(n);
        const QString path = dir + QStringLiteral("/quib.png");
        if (!QDir().mkpath(dir) || !scaled.save(path, "PNG")) {
            std::fprintf(stderr, "%s: could not write %s\n", argv[0], qPrintable(path));
            return 1;
        }
    }
    return 0;
}
