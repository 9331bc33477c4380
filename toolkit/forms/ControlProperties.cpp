/*
 * Applies designed properties, given as a name and a value, to Qt widgets. SetControlProperty
 * looks the name up in a table of setters; the setter converts the value and changes the widget at
 * once, except for tab order and hints, which are only noted on the widget.
 * FinishControlProperties turns those notes into Qt's focus chain and tooltips, so it has to run
 * after the window's controls exist and have their properties.
 */
#include "ControlProperties.h"

#include "Align.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QColor>
#include <QCursor>
#include <QFont>
#include <QPalette>
#include <QVariant>
#include <QWidget>

#include <algorithm>
#include <functional>
#include <map>
#include <optional>
#include <vector>

namespace {

// These four name dynamic properties, the notes that setters leave on a widget for
// FinishControlProperties and its helpers. Where one was never written, the control counts as
// having no tab order, no hint, hints off, and following its parent.
constexpr const char* TabOrderProperty = "zwTabOrder";
constexpr const char* HintProperty = "zwHint";
constexpr const char* ShowHintProperty = "zwShowHint";
constexpr const char* ParentShowHintProperty = "zwParentShowHint";

// The largest number a size, place, tab order or point size may have, far beyond any screen, so
// that arithmetic on it cannot overflow; places may be as far negative.
constexpr int LargestDesignNumber = 100000;
// The largest character height in pixels a font may have.
constexpr int LargestFontPixels = 1000;

// Zero suits widths, heights and tab orders; callers that need another lower bound pass it, as
// Font.Size does with 1 and CoordinateOf with -100000.
int IntegerOf(const PropertyValue& value, int lowest = 0) {
    return static_cast<int>(IntegerIn(value, lowest, LargestDesignNumber));
}

int CoordinateOf(const PropertyValue& value) {
    return IntegerOf(value, -LargestDesignNumber);
}

// Colours either follow the desktop's palette (the system colours) or are fixed.
struct NamedColor {
    // Empty for a fixed colour; when it holds a role, fixed is not used.
    std::optional<QPalette::ColorRole> systemRole;
    QColor fixed;
};

NamedColor ColorOf(const PropertyValue& value) {
    static const std::map<QString, NamedColor> colors = {
        {QStringLiteral("clBtnFace"), {QPalette::Button, {}}},
        {QStringLiteral("clBtnText"), {QPalette::ButtonText, {}}},
        {QStringLiteral("clBtnShadow"), {QPalette::Dark, {}}},
        {QStringLiteral("clBtnHighlight"), {QPalette::Light, {}}},
        {QStringLiteral("clWindow"), {QPalette::Base, {}}},
        {QStringLiteral("clWindowText"), {QPalette::WindowText, {}}},
        {QStringLiteral("clHighlight"), {QPalette::Highlight, {}}},
        {QStringLiteral("clHighlightText"), {QPalette::HighlightedText, {}}},
        {QStringLiteral("clInfoBk"), {QPalette::ToolTipBase, {}}},
        {QStringLiteral("clInfoText"), {QPalette::ToolTipText, {}}},
        {QStringLiteral("clBlack"), {std::nullopt, QColor(0, 0, 0)}},
        {QStringLiteral("clMaroon"), {std::nullopt, QColor(128, 0, 0)}},
        {QStringLiteral("clGreen"), {std::nullopt, QColor(0, 128, 0)}},
        {QStringLiteral("clOlive"), {std::nullopt, QColor(128, 128, 0)}},
        {QStringLiteral("clNavy"), {std::nullopt, QColor(0, 0, 128)}},
        {QStringLiteral("clPurple"), {std::nullopt, QColor(128, 0, 128)}},
        {QStringLiteral("clTeal"), {std::nullopt, QColor(0, 128, 128)}},
        {QStringLiteral("clGray"), {std::nullopt, QColor(128, 128, 128)}},
        {QStringLiteral("clSilver"), {std::nullopt, QColor(192, 192, 192)}},
        {QStringLiteral("clRed"), {std::nullopt, QColor(255, 0, 0)}},
        {QStringLiteral("clLime"), {std::nullopt, QColor(0, 255, 0)}},
        {QStringLiteral("clYellow"), {std::nullopt, QColor(255, 255, 0)}},
        {QStringLiteral("clBlue"), {std::nullopt, QColor(0, 0, 255)}},
        {QStringLiteral("clFuchsia"), {std::nullopt, QColor(255, 0, 255)}},
        {QStringLiteral("clAqua"), {std::nullopt, QColor(0, 255, 255)}},
        {QStringLiteral("clWhite"), {std::nullopt, QColor(255, 255, 255)}},
    };
    return NamedValue(value, colors);
}

// A system colour is looked up in the control's own palette at the moment of the call, so what the
// setters store is a plain colour and no longer a role.
QColor Resolve(const NamedColor& color, const QWidget* control) {
    return color.systemRole ? control->palette().color(*color.systemRole) : color.fixed;
}

void SetColor(QWidget* control, const PropertyValue& value) {
    const NamedColor color = ColorOf(value);
    QPalette palette = control->palette();
    QPalette::ColorRole role = QPalette::Window;
    // The role that paints the background depends on the kind of widget: scroll areas fill their
    // viewport with Base, buttons their face with Button, and the rest are given Window.
    if (qobject_cast<QAbstractScrollArea*>(control) != nullptr)
        role = QPalette::Base;
    else if (qobject_cast<QAbstractButton*>(control) != nullptr)
        role = QPalette::Button;
    palette.setColor(role, Resolve(color, control));
    control->setPalette(palette);
    // Qt fills a child widget with its Window colour only when told to; a top-level window does so
    // by itself.
    if (!control->isWindow() && role == QPalette::Window) control->setAutoFillBackground(true);
}

void SetFontColor(QWidget* control, const PropertyValue& value) {
    const QColor color = Resolve(ColorOf(value), control);
    QPalette palette = control->palette();
    // Widgets draw their text in different roles, labels with WindowText, text fields with Text
    // and buttons with ButtonText, so setting all three spares a distinction by type.
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        palette.setColor(role, color);
    control->setPalette(palette);
}

// The classic Windows fonts are not on a free desktop. Liberation Sans has Arial's metrics and
// is close enough to MS Sans Serif that every caption keeps fitting its designed button.
void EnsureFontSubstitutes() {
    static const bool done = [] {
        const QStringList metricCompatible = {QStringLiteral("Liberation Sans"),
                                              QStringLiteral("Arimo")};
        for (const char* family : {"MS Sans Serif", "Microsoft Sans Serif", "Arial"})
            QFont::insertSubstitutions(QLatin1String(family), metricCompatible);
        return true;
    }();
    (void)done;
}

void ChangeFont(QWidget* control, const std::function<void(QFont&)>& change) {
    // QFont remembers which attributes were set explicitly. Changing a copy of the current font
    // therefore keeps earlier settings, and attributes that change leaves alone still come from
    // the parent unless SetParentFont has fixed them.
    QFont font = control->font();
    change(font);
    control->setFont(font);
}

void SetFontStyle(QWidget* control, const PropertyValue& value) {
    if (value.kind != PropertyValue::Kind::Set) InvalidValue(value);
    // The set describes the whole style, so what it does not name is switched off: a set of just
    // fsBold makes an italic font bold and upright, and an empty set clears all four.
    bool bold = false, italic = false, underline = false, strikeOut = false;
    for (const QString& style : value.items) {
        if (style == QLatin1String("fsBold"))
            bold = true;
        else if (style == QLatin1String("fsItalic"))
            italic = true;
        else if (style == QLatin1String("fsUnderline"))
            underline = true;
        else if (style == QLatin1String("fsStrikeOut"))
            strikeOut = true;
        else
            InvalidValue(value);
    }
    ChangeFont(control, [&](QFont& font) {
        font.setBold(bold);
        font.setItalic(italic);
        font.setUnderline(underline);
        font.setStrikeOut(strikeOut);
    });
}

// Order matters here: true drops the font attributes the control was given so far, while Font
// properties applied afterwards are laid over the parent's font again.
void SetParentFont(QWidget* control, bool parentFont) {
    if (parentFont) {
        // A font with nothing set of its own takes everything from the parent.
        control->setFont(QFont());
        return;
    }
    QFont own = control->font();
    // Marks inherited attributes as the control's own too, so that its present look stays when the
    // parent's font changes later.
    own.setResolveMask(QFont::AllPropertiesResolved);
    control->setFont(own);
}

Qt::CursorShape CursorOf(const PropertyValue& value) {
    static const std::map<QString, Qt::CursorShape> cursors = {
        {QStringLiteral("crDefault"), Qt::ArrowCursor},
        {QStringLiteral("crArrow"), Qt::ArrowCursor},
        {QStringLiteral("crHandPoint"), Qt::PointingHandCursor},
        {QStringLiteral("crIBeam"), Qt::IBeamCursor},
        {QStringLiteral("crHourGlass"), Qt::WaitCursor},
        {QStringLiteral("crCross"), Qt::CrossCursor},
        {QStringLiteral("crSizeAll"), Qt::SizeAllCursor},
        {QStringLiteral("crSizeNS"), Qt::SizeVerCursor},
        {QStringLiteral("crSizeWE"), Qt::SizeHorCursor},
        {QStringLiteral("crNo"), Qt::ForbiddenCursor},
        {QStringLiteral("crHelp"), Qt::WhatsThisCursor},
        {QStringLiteral("crUpArrow"), Qt::UpArrowCursor},
    };
    return NamedValue(value, cursors);
}

TAlign AlignOf(const PropertyValue& value) {
    static const std::map<QString, TAlign> aligns = {
        {QStringLiteral("alNone"), TAlign::alNone},
        {QStringLiteral("alTop"), TAlign::alTop},
        {QStringLiteral("alBottom"), TAlign::alBottom},
        {QStringLiteral("alLeft"), TAlign::alLeft},
        {QStringLiteral("alRight"), TAlign::alRight},
        {QStringLiteral("alClient"), TAlign::alClient},
    };
    return NamedValue(value, aligns);
}

using Setter = std::function<void(QWidget*, const PropertyValue&)>;

// Built on the first call and shared from then on. The setters for place and size change one
// number and read the other from the widget, so Left, Top, Width and Height may arrive in any
// order.
const std::map<QString, Setter>& Setters() {
    static const std::map<QString, Setter> setters = {
        {QStringLiteral("Left"),
         [](QWidget* c, const PropertyValue& v) { c->move(CoordinateOf(v), c->y()); }},
        {QStringLiteral("Top"),
         [](QWidget* c, const PropertyValue& v) { c->move(c->x(), CoordinateOf(v)); }},
        {QStringLiteral("Width"),
         [](QWidget* c, const PropertyValue& v) { c->resize(IntegerOf(v), c->height()); }},
        {QStringLiteral("Height"),
         [](QWidget* c, const PropertyValue& v) { c->resize(c->width(), IntegerOf(v)); }},
        {QStringLiteral("TabOrder"),
         [](QWidget* c, const PropertyValue& v) {
             c->setProperty(TabOrderProperty, IntegerOf(v));
         }},
        {QStringLiteral("Font.Name"),
         [](QWidget* c, const PropertyValue& v) {
             const QString family = StringOf(v);
             if (family.isEmpty()) InvalidValue(v);
             EnsureFontSubstitutes();
             ChangeFont(c, [&](QFont& font) { font.setFamilies({family}); });
         }},
        {QStringLiteral("Font.Height"),
         [](QWidget* c, const PropertyValue& v) {
             // Negative: the character height in pixels, which is what Qt's pixel size means.
             const int pixels = static_cast<int>(-IntegerIn(v, -LargestFontPixels, -1));
             // The bounds admit -1000 to -1, so a height of -13 becomes 13 pixels, while zero and
             // positive heights are out of range.
             ChangeFont(c, [&](QFont& font) { font.setPixelSize(pixels); });
         }},
        {QStringLiteral("Font.Size"),
         [](QWidget* c, const PropertyValue& v) {
             const int points = IntegerOf(v, 1);
             // QFont holds either a pixel or a point size, and setting one replaces the other: of
             // Font.Height and Font.Size, the one applied last counts.
             ChangeFont(c, [&](QFont& font) { font.setPointSize(points); });
         }},
        {QStringLiteral("Font.Color"), SetFontColor},
        {QStringLiteral("Font.Style"), SetFontStyle},
        {QStringLiteral("Font.Charset"),
         [](QWidget*, const PropertyValue& v) {
             // Qt shows all text as Unicode, so the Windows character sets that mean "the
             // system's code page" need no font of their own; any other would.
             static const std::map<QString, bool> charsets = {
                 {QStringLiteral("DEFAULT_CHARSET"), true}, {QStringLiteral("ANSI_CHARSET"), true}};
             // The result is dropped: the lookup only checks the name, and the control's font
             // stays as it is.
             NamedValue(v, charsets);
         }},
        {QStringLiteral("ParentFont"),
         [](QWidget* c, const PropertyValue& v) { SetParentFont(c, BooleanOf(v)); }},
        {QStringLiteral("Color"), SetColor},
        {QStringLiteral("Hint"),
         [](QWidget* c, const PropertyValue& v) { c->setProperty(HintProperty, StringOf(v)); }},
        {QStringLiteral("ShowHint"),
         [](QWidget* c, const PropertyValue& v) {
             c->setProperty(ShowHintProperty, BooleanOf(v));
             // Writing ShowHint means the control decides for itself from now on.
             c->setProperty(ParentShowHintProperty, false);
         }},
        {QStringLiteral("ParentShowHint"),
         [](QWidget* c, const PropertyValue& v) {
             // Applied after ShowHint, a true value hands the decision back to the parent,
             // although the stored ShowHint remains.
             c->setProperty(ParentShowHintProperty, BooleanOf(v));
         }},
        {QStringLiteral("Cursor"),
         [](QWidget* c, const PropertyValue& v) { c->setCursor(CursorOf(v)); }},
        {QStringLiteral("Align"),
         [](QWidget* c, const PropertyValue& v) { SetAlign(c, AlignOf(v)); }},
        {QStringLiteral("Visible"),
         [](QWidget* c, const PropertyValue& v) { c->setVisible(BooleanOf(v)); }},
        {QStringLiteral("Enabled"),
         [](QWidget* c, const PropertyValue& v) { c->setEnabled(BooleanOf(v)); }},
    };
    return setters;
}

// Children of `parent` in tab order, each followed by its own children in their tab order.
void CollectTabChain(QWidget* parent, std::vector<QWidget*>& chain) {
    std::vector<QWidget*> controls;
    for (QObject* child : parent->children())
        if (auto* control = qobject_cast<QWidget*>(child);
            control != nullptr && !control->isWindow())
            controls.push_back(control);
    // Controls with a tab order come first, by number; those without one follow. The stable sort
    // keeps ties and unnumbered controls in child order: 2, none, 0 becomes 0, 2, none.
    std::stable_sort(controls.begin(), controls.end(), [](QWidget* a, QWidget* b) {
        const QVariant orderA = a->property(TabOrderProperty);
        const QVariant orderB = b->property(TabOrderProperty);
        if (!orderB.isValid()) return orderA.isValid();
        return orderA.isValid() && orderA.toInt() < orderB.toInt();
    });
    for (QWidget* control : controls) {
        // A control goes in before its descendants, and these before its next sibling: a panel
        // with order 0 and an edit with order 1 give the panel, the panel's children, then the
        // edit.
        chain.push_back(control);
        CollectTabChain(control, chain);
    }
}

bool ShowsHints(const QWidget* control) {
    // Climbs until a control decides for itself or the window is reached, and takes the ShowHint
    // found there. An edit that follows its parent, inside a panel with ShowHint true, thus shows
    // its hint whatever the window says.
    for (const QWidget* w = control; w != nullptr; w = w->parentWidget()) {
        const QVariant parentShowHint = w->property(ParentShowHintProperty);
        const bool followsParent = !parentShowHint.isValid() || parentShowHint.toBool();
        if (!followsParent || w->isWindow()) return w->property(ShowHintProperty).toBool();
    }
    return false;
}

} // namespace

bool SetControlProperty(QWidget* control, const QString& name, const PropertyValue& value) {
    const auto setter = Setters().find(name);
    // False means only that the name is not in the table, and the control is then untouched.
    if (setter == Setters().end()) return false;
    setter->second(control, value);
    return true;
}

void FinishControlProperties(QWidget* window) {
    std::vector<QWidget*> chain;
    CollectTabChain(window, chain);
    std::vector<QWidget*> focusable;
    // Panels and labels that take no Tab focus are left out, but their children are already in the
    // chain and keep their place.
    for (QWidget* control : chain)
        if (control->focusPolicy() & Qt::TabFocus) focusable.push_back(control);
    // setTabOrder puts its second widget right after its first, so the pairs must be linked from
    // front to back: (a, b), then (b, c). With fewer than two widgets nothing is linked.
    for (std::size_t i = 1; i < focusable.size(); ++i)
        QWidget::setTabOrder(focusable[i - 1], focusable[i]);

    QList<QWidget*> controls = window->findChildren<QWidget*>();
    // findChildren returns descendants only, and the window may have a hint of its own.
    controls.prepend(window);
    for (QWidget* control : controls) {
        const QVariant hint = control->property(HintProperty);
        // An empty tooltip shows nothing, so a hint that is switched off also clears a tooltip set
        // before. Widgets that were never given a Hint keep whatever tooltip they have.
        if (hint.isValid()) control->setToolTip(ShowsHints(control) ? hint.toString() : QString());
    }
}
