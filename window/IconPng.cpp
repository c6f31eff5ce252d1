// Writes Quib's icon as a PNG for the desktop's icon theme, from the same
// picture the windows carry, so there is one drawing of it.
#include <QImage>
#include <cstdio>

namespace {
#include "window/quib.xpm"
}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT.png\n", argv[0]);
        return 2;
    }
    const QImage icon(quib_xpm);
    if (icon.isNull() || !icon.save(QString::fromLocal8Bit(argv[1]), "PNG")) {
        std::fprintf(stderr, "%s: could not write %s\n", argv[0], argv[1]);
        return 1;
    }
    return 0;
}
