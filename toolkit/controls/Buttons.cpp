#include "Buttons.h"

#include "Exception.h"
#include "ImageFile.h"
#include "Messages.h"

#include <QIcon>
#include <QPixmap>

namespace {

constexpr auto StockClosePath = "glyphs/Close.xpm";
constexpr int StockCloseCells = 2;

// Loads ":/" + path with its bottom-left colour turned transparent.
QImage loadGlyph(const QString& path) {
    QImage image = ReadImageFile(QStringLiteral(":/") + path);
    if (image.isNull()) throw Exception(Msg::PictureNotLoadable(path));
    image = image.convertToFormat(QImage::Format_ARGB32);
    const QRgb transparentColour = image.pixel(0, image.height() - 1);
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            if (line[x] == transparentColour) line[x] = qRgba(0, 0, 0, 0);
    }
    return image;
}

QPixmap cell(const QImage& image, int index, int cellWidth) {
    return QPixmap::fromImage(image.copy(index * cellWidth, 0, cellWidth, image.height()));
}

} // namespace

TButton::TButton(QWidget* owner) : QPushButton(owner) {
    // Outside a dialog autoDefault only lets Enter press the focused button; it never makes the
    // button the window's default.
    setAutoDefault(true);
}

TBitBtn::TBitBtn(QWidget* owner) : TButton(owner) {
    connect(this, &QAbstractButton::clicked, this, &TBitBtn::closeWindowIfCloseKind);
}

void TBitBtn::SetKind(TBitBtnKind kind) {
    kind_ = kind;
    showGlyph();
}

void TBitBtn::SetGlyph(const QString& path) {
    glyph_ = path.isEmpty() ? QImage() : loadGlyph(path);
    glyphPath_ = path;
    showGlyph();
}

void TBitBtn::SetNumGlyphs(int count) {
    if (count < 1 || count > MaxGlyphs) throw Exception(Msg::NumGlyphsOutOfRange(MaxGlyphs, count));
    numGlyphs_ = count;
    showGlyph();
}

void TBitBtn::closeWindowIfCloseKind() {
    if (kind_ == bkClose) window()->close();
}

void TBitBtn::showGlyph() {
    QImage image = glyph_;
    int cells = numGlyphs_;
    if (image.isNull() && kind_ == bkClose) {
        image = loadGlyph(StockClosePath);
        cells = StockCloseCells;
    }
    if (image.isNull()) {
        setIcon(QIcon());
        return;
    }
    const int cellWidth = image.width() / cells;
    QIcon icon;
    icon.addPixmap(cell(image, 0, cellWidth), QIcon::Normal);
    if (cells >= 2) icon.addPixmap(cell(image, 1, cellWidth), QIcon::Disabled);
    setIcon(icon);
    // One image pixel per screen pixel at 96 dpi, however large the caption font is.
    setIconSize(QSize(cellWidth, image.height()));
}

// The classes of this unit that form resources may name.
#include "FormStandardClasses.h"

void RegisterButtonClasses(ClassTable& classes) {
    classes.Register<TButton>(QStringLiteral("TButton"));
    classes.Register<TBitBtn>(QStringLiteral("TBitBtn"));
}
