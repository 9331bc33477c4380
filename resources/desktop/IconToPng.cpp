// Build-time helper: turns the compiled-in program icon into the PNGs that desktops look up by
// name and size. Usage: IconToPng <input image> <output.png> [size]
//
// The icon is a pixel design, so it is enlarged without smoothing: every pixel of the result
// takes the colour of the design pixel it falls on, none is blended from two. By a whole
// factor (64 and 128 from the 32-pixel design) each design pixel becomes a square block; by 3/2
// (48) the design's pixels become 2, 1, 2, 1 ... pixels wide and tall in turn, so each is a
// 1x1, 1x2, 2x1 or 2x2 block and the icon fills its square like its neighbours in a menu.
#include <QImage>

#include <cstdio>
#include <cstdlib>

namespace {

QImage Enlarged(const QImage& icon, int size) {
    QImage enlarged(size, size, QImage::Format_ARGB32);
    for (int y = 0; y < size; ++y) {
        const int designY = y * icon.height() / size;
        for (int x = 0; x < size; ++x)
            enlarged.setPixel(x, y, icon.pixel(x * icon.width() / size, designY));
    }
    return enlarged;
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
    if (!Enlarged(icon, size).save(QString::fromLocal8Bit(argv[2]), "PNG")) {
        std::fprintf(stderr, "%s: cannot write %s\n", argv[0], argv[2]);
        return 1;
    }
    return 0;
}
