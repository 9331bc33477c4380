// The PNG icons the build installs for desktops are the 32-pixel XPM design enlarged to fill
// their square without smoothing: every design pixel becomes a block of its own colour, in
// order, with nothing blended, shifted or dropped. By whole factors the blocks are squares; at
// 48 pixels the design's columns and rows become 2, 1, 2, 1 ... pixels in turn.
#include <QImage>
#include <QTest>

#include <vector>

namespace {

// Transparent pixels may carry any colour; only their alpha means something.
QRgb Normalised(QRgb pixel) {
    return qAlpha(pixel) == 0 ? 0 : pixel;
}

// Where each of the design's 32 columns (or rows) starts in the icon, the blocks taking their
// widths from `pattern` in turn; the last entry is the icon's size.
std::vector<int> BlockStarts(const QList<int>& pattern) {
    std::vector<int> starts{0};
    for (int i = 0; i < 32; ++i)
        starts.push_back(starts.back() + pattern[i % pattern.size()]);
    return starts;
}

} // namespace

class IconSizesTest : public QObject {
    Q_OBJECT

private slots:
    void EnlargedPixelByPixel_data() {
        QTest::addColumn<int>("size");
        QTest::addColumn<QList<int>>("blockWidths");
        QTest::newRow("32: the design itself") << 32 << QList<int>{1};
        QTest::newRow("48: blocks of 2 and 1 in turn") << 48 << QList<int>{2, 1};
        QTest::newRow("64: doubled") << 64 << QList<int>{2};
        QTest::newRow("128: quadrupled") << 128 << QList<int>{4};
    }

    void EnlargedPixelByPixel() {
        QFETCH(int, size);
        QFETCH(QList<int>, blockWidths);
        const QImage design =
            QImage(QStringLiteral(ZW_SOURCE_ICON)).convertToFormat(QImage::Format_ARGB32);
        QCOMPARE(design.size(), QSize(32, 32));
        const QString path =
            QStringLiteral(ZW_ICON_BUILD_DIR "/%1x%1/" ZW_ICON_NAME ".png").arg(size);
        const QImage icon = QImage(path, "PNG").convertToFormat(QImage::Format_ARGB32);
        QVERIFY2(!icon.isNull(), qPrintable(path + QStringLiteral(" is not a readable PNG")));
        QCOMPARE(icon.size(), QSize(size, size));
        const std::vector<int> starts = BlockStarts(blockWidths);
        QCOMPARE(starts.back(), size);

        bool designHasTransparency = false;
        for (int designY = 0; designY < 32; ++designY) {
            for (int designX = 0; designX < 32; ++designX) {
                const QRgb expected = Normalised(design.pixel(designX, designY));
                designHasTransparency |= qAlpha(expected) == 0;
                for (int y = starts[designY]; y < starts[designY + 1]; ++y) {
                    for (int x = starts[designX]; x < starts[designX + 1]; ++x) {
                        if (Normalised(icon.pixel(x, y)) == expected) continue;
                        QFAIL(
                            qPrintable(QStringLiteral("pixel %1,%2 is %3, design pixel %4,%5 is %6")
                                           .arg(x)
                                           .arg(y)
                                           .arg(icon.pixel(x, y), 8, 16, QLatin1Char('0'))
                                           .arg(designX)
                                           .arg(designY)
                                           .arg(expected, 8, 16, QLatin1Char('0'))));
                    }
                }
            }
        }
        // A design without transparent pixels would let a lost alpha channel pass unnoticed.
        QVERIFY(designHasTransparency);
    }
};

QTEST_GUILESS_MAIN(IconSizesTest)
#include "IconSizes_test.moc"
