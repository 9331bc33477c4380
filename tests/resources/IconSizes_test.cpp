// The PNG icons the build installs for desktops are the 32-pixel XPM design enlarged by whole
// factors with each pixel repeated: not smoothed, not shifted, centred on a transparent square
// where the size has no whole factor.
#include <QImage>
#include <QTest>

namespace {

// Transparent pixels may carry any colour; only their alpha means something.
QRgb Normalised(QRgb pixel) {
    return qAlpha(pixel) == 0 ? 0 : pixel;
}

} // namespace

class IconSizesTest : public QObject {
    Q_OBJECT

private slots:
    void EnlargedByWholeFactors_data() {
        QTest::addColumn<int>("size");
        QTest::addColumn<int>("factor");
        QTest::addColumn<int>("margin");
        QTest::newRow("32: the design itself") << 32 << 1 << 0;
        QTest::newRow("48: the design with a margin") << 48 << 1 << 8;
        QTest::newRow("64: doubled") << 64 << 2 << 0;
        QTest::newRow("128: quadrupled") << 128 << 4 << 0;
    }

    void EnlargedByWholeFactors() {
        QFETCH(int, size);
        QFETCH(int, factor);
        QFETCH(int, margin);
        const QImage design =
            QImage(QStringLiteral(ZW_SOURCE_ICON)).convertToFormat(QImage::Format_ARGB32);
        QCOMPARE(design.size(), QSize(32, 32));
        const QString path =
            QStringLiteral(ZW_ICON_BUILD_DIR "/%1x%1/" ZW_ICON_NAME ".png").arg(size);
        const QImage icon = QImage(path, "PNG").convertToFormat(QImage::Format_ARGB32);
        QVERIFY2(!icon.isNull(), qPrintable(path + QStringLiteral(" is not a readable PNG")));
        QCOMPARE(icon.size(), QSize(size, size));
        bool designHasTransparency = false;
        for (int y = 0; y < size; ++y) {
            for (int x = 0; x < size; ++x) {
                const int designX = (x - margin) / factor;
                const int designY = (y - margin) / factor;
                const bool inDesign = x >= margin && y >= margin && designX < 32 && designY < 32;
                const QRgb expected =
                    inDesign ? Normalised(design.pixel(designX, designY)) : QRgb{0};
                if (Normalised(icon.pixel(x, y)) != expected) {
                    QFAIL(qPrintable(QStringLiteral("pixel %1,%2 is %3, expected %4")
                                         .arg(x)
                                         .arg(y)
                                         .arg(icon.pixel(x, y), 8, 16, QLatin1Char('0'))
                                         .arg(expected, 8, 16, QLatin1Char('0'))));
                }
                designHasTransparency |= inDesign && qAlpha(expected) == 0;
            }
        }
        // A design without transparent pixels would let a lost alpha channel pass unnoticed.
        QVERIFY(designHasTransparency);
    }
};

QTEST_GUILESS_MAIN(IconSizesTest)
#include "IconSizes_test.moc"
