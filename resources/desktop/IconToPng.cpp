// Build-time helper: turns the compiled-in program icon into the PNGs that desktops look up by
// name and size. Usage: IconToPng <input image> <output.png> [size]
//
// The icon is a pixel design, so it is only ever enlarged by a whole factor with each pixel
// repeated, never smoothed: the largest whole factor that fits the size is used and the result
// is centred on a transparent square. 64 and 128 are the 32-pixel design doubled and
// quadrupled; 48 has no whole factor, so it is the design at its own size with an 8-pixel
// transparent margin, crisp rather than blurred by 1.5.
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace {

QImage EnlargedOnSquare(const QImage& icon, int size) {
    const int factor = std::min(size / icon.width(), size / icon.height());
    const QImage enlarged = icon.scaled(icon.width() * factor, icon.height() * factor,
                                        Qt::IgnoreAspectRatio, Qt::FastTransformation);
    QImage square(size, size, QImage::Format_ARGB32);
    square.fill(Qt::transparent);
    QPainter painter(&square);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage((size - enlarged.width()) / 2, (size - enlarged.height()) / 2, enlarged);
    return square;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3 && argc != 4) {
        std::fprintf(stderr, "usage: %s <input image> <output.png> [size]\n", argv[0]);
        return 2;
    }
    const QImage icon =
        QImage(QString::fromLocal8Bit(argv[1])).convertToFormat(QImage::Format_ARGB32);
    if (icon.isNull()) {
        std::fprintf(stderr, "%s: cannot read %s\n", argv[0], argv[1]);
        return 1;
    }
    int size = icon.width();
    if (argc == 4) {
        char* end = nullptr;
        const long wanted = std::strtol(argv[3], &end, 10);
        if (*argv[3] == '\0' || *end != '\0' || wanted < icon.width() || wanted < icon.height() ||
            wanted > 1024) {
            std::fprintf(stderr, "%s: size %s is not between the icon's size and 1024\n", argv[0],
                         argv[3]);
            return 2;
        }
        size = static_cast<int>(wanted);
    }
    if (!EnlargedOnSquare(icon, size).save(QString::fromLocal8Bit(argv[2]), "PNG")) {
        std::fprintf(stderr, "%s: cannot write %s\n", argv[0], argv[2]);
        return 1;
    }
    return 0;
}
