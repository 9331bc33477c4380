/*
 * Exercises TButton and TBitBtn as a user and a form reader meet them: pictures cut into cells,
 * clicks, keys, mnemonics, rejected settings and properties set by name. Each test fills a Window,
 * shows it and waits until it is active, because focus and shortcuts work only in an active
 * window. Pictures are checked pixel by pixel against the same resource loaded directly, through
 * sourceImage and cellMismatch. Tests with a _data partner run once for each of its rows.
 */
#include "Buttons.h"
#include "Exception.h"

#include <QMetaEnum>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QVBoxLayout>
#include <QtTest>

#include <memory>

namespace {

// qRgb sets alpha to 255, so only fully opaque olive pixels compare equal to this.
const QRgb Olive = qRgb(128, 128, 0);

// A shown, active top-level window that is closed again when the test ends, so focus and
// activation never leak from one test into the next.
class Window {
public:
    // A layout built with a parent installs itself on that widget and is owned by it, which is why
    // the pointer is not kept.
    Window() : widget_(std::make_unique<QWidget>()) { new QVBoxLayout(widget_.get()); }
    ~Window() { widget_->close(); }

    // The child belongs to the window's widget, so the returned pointer must not be deleted and is
    // valid only as long as the Window. Widgets stack in the order they are added.
    template <class T> T* add() {
        auto* child = new T(widget_.get());
        widget_->layout()->addWidget(child);
        return child;
    }

    // Gives false if the window does not become active before the timeout; callers wrap it in
    // QVERIFY so later key and focus steps don't run against an inactive window.
    bool show() {
        widget_->show();
        widget_->activateWindow();
        return QTest::qWaitForWindowActive(widget_.get());
    }

    QWidget* widget() const { return widget_.get(); }

private:
    std::unique_ptr<QWidget> widget_;
};

// Takes the same path SetGlyph is given, without the ":/" prefix. The fixed format makes pixel
// values directly comparable; a path that cannot be loaded gives a null image.
QImage sourceImage(const QString& path) {
    return QImage(QStringLiteral(":/") + path).convertToFormat(QImage::Format_ARGB32);
}

// Compares one 16x16 cell of the icon with the matching part of its source image: olive pixels
// must have become transparent, every other pixel must be kept as drawn. Returns the first
// difference, or an empty text.
QString cellMismatch(const QPixmap& shown, const QImage& source, int sourceLeft) {
    // Must come first: the loops below read 16 by 16 pixels whatever the size. A null pixmap is
    // reported here as "cell is 0x0".
    if (shown.size() != QSize(16, 16))
        return QStringLiteral("cell is %1x%2").arg(shown.width()).arg(shown.height());
    // A pixmap may keep its pixels in another format, such as premultiplied alpha, so it is
    // brought to the format of the source before values are compared.
    const QImage argb = shown.toImage().convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            const QRgb drawn = source.pixel(sourceLeft + x, y);
            const QRgb seen = argb.pixel(x, y);
            // Only alpha counts for an olive pixel, since the colour behind full transparency has
            // no meaning. Any other pixel must match in alpha too: opaque red ffff0000 has to come
            // back as ffff0000.
            const bool ok = drawn == Olive ? qAlpha(seen) == 0 : seen == drawn;
            if (!ok)
                return QStringLiteral("(%1,%2) drawn %3 shown %4")
                    .arg(x)
                    .arg(y)
                    .arg(drawn, 8, 16)
                    .arg(seen, 8, 16);
        }
    return {};
}

} // namespace

class ButtonsTest : public QObject {
    Q_OBJECT

private slots:
    void glyphIsSplitIntoNormalAndDisabledWithOliveTransparent_data();
    void glyphIsSplitIntoNormalAndDisabledWithOliveTransparent();
    void singleGlyphUsesTheWholeImage();
    void closeKindShowsTheStockPictureUnlessGivenOne();
    void closeKindClosesItsWindow_data();
    void closeKindClosesItsWindow();
    void customKindLeavesTheWindowOpen();
    void focusedButtonIsPressedByEnterAndSpace_data();
    void focusedButtonIsPressedByEnterAndSpace();
    void enterInATextPaneDoesNotPressAButton();
    void mnemonicPressesTheButton();
    void badSettingsThrowAndKeepThePicture_data();
    void badSettingsThrowAndKeepThePicture();
    void propertiesAreReachableByName();
};

void ButtonsTest::glyphIsSplitIntoNormalAndDisabledWithOliveTransparent_data() {
    QTest::addColumn<QString>("glyph");
    // Runs the same picture with SetNumGlyphs before SetGlyph, because a form may deliver the two
    // settings in either order.
    QTest::addColumn<bool>("countFirst");
    QTest::newRow("load") << "glyphs/LoadBtn.xpm" << false;
    QTest::newRow("save") << "glyphs/SaveBtn.xpm" << false;
    QTest::newRow("copy") << "glyphs/BitBtn1.xpm" << false;
    QTest::newRow("paste") << "glyphs/PasteBtn.xpm" << false;
    QTest::newRow("close") << "glyphs/Close.xpm" << false;
    QTest::newRow("count set before the picture") << "glyphs/LoadBtn.xpm" << true;
}

void ButtonsTest::glyphIsSplitIntoNormalAndDisabledWithOliveTransparent() {
    QFETCH(QString, glyph);
    QFETCH(bool, countFirst);
    const QImage source = sourceImage(glyph);
    // These two checks guard the test data: two 16-pixel cells side by side, and at least one
    // olive pixel in the first cell, without which the transparency check could pass untested.
    QCOMPARE(source.size(), QSize(32, 16));
    QCOMPARE(source.pixel(0, 15), Olive);

    Window window;
    auto* button = window.add<TBitBtn>();
    button->SetCaption("Text &laden");
    if (countFirst) button->SetNumGlyphs(2);
    button->SetGlyph(glyph);
    if (!countFirst) button->SetNumGlyphs(2);
    QVERIFY(window.show());

    QCOMPARE(button->iconSize(), QSize(16, 16));
    const QPixmap normal = button->icon().pixmap(QSize(16, 16), QIcon::Normal);
    const QPixmap disabled = button->icon().pixmap(QSize(16, 16), QIcon::Disabled);
    // The normal cell covers source columns 0 to 15 and the disabled one 16 to 31. Comparing with
    // an empty text makes a failure print the first differing pixel.
    QCOMPARE(cellMismatch(normal, source, 0), QString());
    QCOMPARE(cellMismatch(disabled, source, 16), QString());
    // Shows that the two halves really differ; were they drawn alike, using the normal cell for
    // both modes would go unnoticed.
    QVERIFY(normal.toImage() != disabled.toImage());
}

void ButtonsTest::singleGlyphUsesTheWholeImage() {
    Window window;
    auto* button = window.add<TBitBtn>();
    button->SetGlyph("glyphs/LoadBtn.xpm");
    QVERIFY(window.show());
    QCOMPARE(button->iconSize(), QSize(32, 16));
    // No count is set here, so the 32x16 picture stays in one piece and no separate disabled
    // picture is registered. Asking availableSizes, not pixmap, matters: pixmap would derive a
    // greyed picture and hide the difference.
    QCOMPARE(button->icon().availableSizes(QIcon::Normal), QList<QSize>{QSize(32, 16)});
    QVERIFY(button->icon().availableSizes(QIcon::Disabled).isEmpty());
}

void ButtonsTest::closeKindShowsTheStockPictureUnlessGivenOne() {
    Window window;
    auto* button = window.add<TBitBtn>();
    QVERIFY(button->icon().isNull());
    button->SetKind(TBitBtn::bkClose);
    QVERIFY(window.show());
    // The stock picture is only shown, not stored as the setting: Glyph stays empty. It also comes
    // out as a 16x16 cell although NumGlyphs was not set.
    QVERIFY(button->Glyph().isEmpty());
    QCOMPARE(cellMismatch(button->icon().pixmap(QSize(16, 16)), sourceImage("glyphs/Close.xpm"), 0),
             QString());

    button->SetGlyph("glyphs/SaveBtn.xpm");
    button->SetNumGlyphs(2);
    QCOMPARE(
        cellMismatch(button->icon().pixmap(QSize(16, 16)), sourceImage("glyphs/SaveBtn.xpm"), 0),
        QString());

    // The kind goes back first, since bkClose with an empty Glyph shows the stock picture, as
    // checked above.
    button->SetKind(TBitBtn::bkCustom);
    button->SetGlyph("");
    QVERIFY(button->icon().isNull());
}

void ButtonsTest::closeKindClosesItsWindow_data() {
    QTest::addColumn<int>("key");
    // 0 is no key here; it selects the mouse branch in the test.
    QTest::newRow("mouse click") << 0;
    QTest::newRow("space") << int(Qt::Key_Space);
    QTest::newRow("return") << int(Qt::Key_Return);
    QTest::newRow("keypad enter") << int(Qt::Key_Enter);
}

void ButtonsTest::closeKindClosesItsWindow() {
    QFETCH(int, key);
    Window window;
    window.add<QPlainTextEdit>();
    auto* exitButton = window.add<TBitBtn>();
    exitButton->SetCaption("&Beenden");
    exitButton->SetKind(TBitBtn::bkClose);
    QSignalSpy clicked(exitButton, &QAbstractButton::clicked);
    QVERIFY(window.show());

    exitButton->setFocus();
    // A focus change may arrive through the event loop, so it is polled for instead of checked
    // once.
    QTRY_VERIFY(exitButton->hasFocus());
    if (key == 0)
        QTest::mouseClick(exitButton, Qt::LeftButton);
    else
        QTest::keyClick(exitButton, Qt::Key(key));
    QCOMPARE(clicked.count(), 1);
    // Closing only hides the widget, which the Window still owns, so it can still be queried.
    QVERIFY(!window.widget()->isVisible());
}

void ButtonsTest::customKindLeavesTheWindowOpen() {
    Window window;
    auto* button = window.add<TBitBtn>();
    button->SetGlyph("glyphs/LoadBtn.xpm");
    QSignalSpy clicked(button, &QAbstractButton::clicked);
    QVERIFY(window.show());
    QTest::mouseClick(button, Qt::LeftButton);
    // Proves the click arrived; otherwise an open window would say nothing about the kind.
    QCOMPARE(clicked.count(), 1);
    QVERIFY(window.widget()->isVisible());
}

void ButtonsTest::focusedButtonIsPressedByEnterAndSpace_data() {
    QTest::addColumn<int>("key");
    QTest::newRow("return") << int(Qt::Key_Return);
    // Qt gives the main Return key and the keypad Enter key different codes, so each needs its own
    // row.
    QTest::newRow("keypad enter") << int(Qt::Key_Enter);
    QTest::newRow("space") << int(Qt::Key_Space);
}

void ButtonsTest::focusedButtonIsPressedByEnterAndSpace() {
    QFETCH(int, key);
    Window window;
    auto* first = window.add<TButton>();
    auto* second = window.add<TButton>();
    first->SetCaption("&DOS => Windows");
    second->SetCaption("&Windows => DOS");
    QSignalSpy firstClicked(first, &QAbstractButton::clicked);
    QSignalSpy secondClicked(second, &QAbstractButton::clicked);
    QVERIFY(window.show());

    // The second button gets the focus so that a press wrongly going to the first one in the
    // window shows up in firstClicked.
    second->setFocus();
    QTRY_VERIFY(second->hasFocus());
    QTest::keyClick(second, Qt::Key(key));
    QCOMPARE(secondClicked.count(), 1);
    QCOMPARE(firstClicked.count(), 0);
}

void ButtonsTest::enterInATextPaneDoesNotPressAButton() {
    Window window;
    auto* pane = window.add<QPlainTextEdit>();
    auto* button = window.add<TButton>();
    auto* exitButton = window.add<TBitBtn>();
    button->SetCaption("Text &laden");
    exitButton->SetKind(TBitBtn::bkClose);
    QSignalSpy clicked(button, &QAbstractButton::clicked);
    QVERIFY(window.show());

    // A button that had the focus before must not turn into a default button either.
    button->setFocus();
    QTRY_VERIFY(button->hasFocus());
    pane->setFocus();
    QTRY_VERIFY(pane->hasFocus());
    QTest::keyClicks(pane, "ab");
    QTest::keyClick(pane, Qt::Key_Return);
    QTest::keyClick(pane, Qt::Key_Enter);
    // Both Enter keys must reach the pane as line breaks, hence two after "ab".
    QCOMPARE(pane->toPlainText(), QString("ab\n\n"));
    QCOMPARE(clicked.count(), 0);
    // The bkClose button would have closed the window had either Enter key reached it.
    QVERIFY(window.widget()->isVisible());
    QVERIFY(!button->isDefault());
}

void ButtonsTest::mnemonicPressesTheButton() {
    Window window;
    auto* pane = window.add<QPlainTextEdit>();
    auto* load = window.add<TBitBtn>();
    auto* save = window.add<TBitBtn>();
    load->SetCaption("Text &laden");
    save->SetCaption("Text &speichern");
    QSignalSpy loadClicked(load, &QAbstractButton::clicked);
    QSignalSpy saveClicked(save, &QAbstractButton::clicked);
    QVERIFY(window.show());

    pane->setFocus();
    QTRY_VERIFY(pane->hasFocus());
    QTest::keyClick(pane, Qt::Key_S, Qt::AltModifier);
    // The mnemonic animates the press, so the click follows the key a moment later.
    QVERIFY(saveClicked.wait(2000));
    QCOMPARE(saveClicked.count(), 1);
    QCOMPARE(loadClicked.count(), 0);
    // The shortcut must use up the key, so no "s" is typed into the pane that has the focus.
    QVERIFY(pane->toPlainText().isEmpty());
}

void ButtonsTest::badSettingsThrowAndKeepThePicture_data() {
    QTest::addColumn<QString>("glyph");
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("message");
    // The first two rows fail in SetGlyph; the last two name a good picture, so that SetNumGlyphs
    // is the call that throws. The message column is a piece the error text must contain.
    QTest::newRow("unknown picture") << "glyphs/Missing.xpm" << 2 << ":/glyphs/Missing.xpm";
    QTest::newRow("folder, not a picture") << "glyphs" << 2 << ":/glyphs";
    QTest::newRow("no cells") << "glyphs/SaveBtn.xpm" << 0 << "NumGlyphs";
    QTest::newRow("too many cells") << "glyphs/SaveBtn.xpm" << 5 << "NumGlyphs";
}

void ButtonsTest::badSettingsThrowAndKeepThePicture() {
    QFETCH(QString, glyph);
    QFETCH(int, count);
    QFETCH(QString, message);
    Window window;
    auto* button = window.add<TBitBtn>();
    button->SetGlyph("glyphs/SaveBtn.xpm");
    button->SetNumGlyphs(2);
    QVERIFY(window.show());

    try {
        button->SetGlyph(glyph);
        button->SetNumGlyphs(count);
        QFAIL("no error raised");
    } catch (const Exception& error) {
        QVERIFY2(QString::fromUtf8(error.what()).contains(message), error.what());
    }
    QCOMPARE(button->Glyph(), QString("glyphs/SaveBtn.xpm"));
    QCOMPARE(button->NumGlyphs(), 2);
    // The disabled cell starts at column 16, so this also shows that the split into two cells
    // survived the failed call, not just the stored settings.
    QCOMPARE(cellMismatch(button->icon().pixmap(QSize(16, 16), QIcon::Disabled),
                          sourceImage("glyphs/SaveBtn.xpm"), 16),
             QString());
}

// The form reader writes settings through the meta-object system by name.
void ButtonsTest::propertiesAreReachableByName() {
    Window window;
    auto* button = window.add<TBitBtn>();
    const QMetaEnum kinds = QMetaEnum::fromType<TBitBtn::TBitBtnKind>();
    // setProperty returns true only for a declared property that accepts the value. A misspelt or
    // undeclared name would create a dynamic property and return false.
    QVERIFY(button->setProperty("Caption", "&Beenden"));
    QVERIFY(button->setProperty("Kind", kinds.keyToValue("bkClose")));
    QVERIFY(button->setProperty("Glyph", "glyphs/Close.xpm"));
    QVERIFY(button->setProperty("NumGlyphs", 2));
    QVERIFY(window.show());
    QCOMPARE(button->text(), QString("&Beenden"));
    QCOMPARE(button->Kind(), TBitBtn::bkClose);
    QCOMPARE(button->Glyph(), QString("glyphs/Close.xpm"));
    QCOMPARE(button->NumGlyphs(), 2);
    QCOMPARE(kinds.keyToValue("bkCustom"), int(TBitBtn::bkCustom));
}

// The test class is declared in this source file, so its generated meta-object code has to be
// included below.
QTEST_MAIN(ButtonsTest)
#include "Buttons_test.moc"
