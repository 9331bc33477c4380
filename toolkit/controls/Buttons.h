#pragma once

#include <QImage>
#include <QPushButton>
#include <QString>

// A push button with a caption whose "&" marks the mnemonic letter (Alt+letter presses it).
// Enter and Space press it while it has the focus, also on a plain window. It never becomes a
// default button that Enter would press from elsewhere, so Enter in a text pane stays a line break.
class TButton : public QPushButton {
    Q_OBJECT
    Q_PROPERTY(QString Caption READ Caption WRITE SetCaption)

public:
    explicit TButton(QWidget* owner = nullptr);

    QString Caption() const { return text(); }
    void SetCaption(const QString& caption) { setText(caption); }
};

// A push button with a small picture left of its caption. The picture is a compiled-in image
// (Glyph, a path below ":/"); the colour of its bottom-left pixel is drawn transparent. With
// NumGlyphs = 2 the image holds two equal cells side by side: the normal picture and the one
// shown while the button is disabled. Kind = bkClose closes the button's window on a click and
// shows the stock close picture unless a Glyph is given.
class TBitBtn : public TButton {
    Q_OBJECT
    Q_PROPERTY(TBitBtnKind Kind READ Kind WRITE SetKind)
    Q_PROPERTY(QString Glyph READ Glyph WRITE SetGlyph)
    Q_PROPERTY(int NumGlyphs READ NumGlyphs WRITE SetNumGlyphs)

public:
    enum TBitBtnKind { bkCustom, bkClose };
    Q_ENUM(TBitBtnKind)

    static constexpr int MaxGlyphs = 4;

    explicit TBitBtn(QWidget* owner = nullptr);

    TBitBtnKind Kind() const { return kind_; }
    void SetKind(TBitBtnKind kind);

    // Empty when no picture of its own is set (a bkClose button then shows the stock one).
    QString Glyph() const { return glyphPath_; }
    // Throws when ":/" + path is no readable image; the button keeps its previous picture then.
    void SetGlyph(const QString& path);

    // 1 to MaxGlyphs cells; cells after the second (pressed, held down) look like the normal one.
    int NumGlyphs() const { return numGlyphs_; }
    void SetNumGlyphs(int count);

private:
    void closeWindowIfCloseKind();
    void showGlyph();

    TBitBtnKind kind_ = bkCustom;
    QString glyphPath_;
    QImage glyph_;
    int numGlyphs_ = 1;
};
