#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

#include <functional>
#include <map>
#include <type_traits>

// The classes a form resource may name, each with the factory that creates a component of it
// inside its owner (the enclosing control or the window).
//
// The toolkit's own classes come from Toolkit(). A window with controls of its own adds them:
//
//     TClassTable classes = TClassTable::Toolkit();
//     classes.Register<TUrl>("TUrl");
//     ReadResource(":/forms/DosToWin.form", classes);
class TClassTable {
public:
    using Factory = std::function<QObject*(QObject* owner)>;

    // TButton, TBitBtn, TLabel, TMemo, TOpenDialog, TSaveDialog.
    static TClassTable Toolkit();

    void Register(const QString& className, Factory factory);

    // T is a QWidget with a constructor T(QWidget* owner), or a non-visual QObject component
    // with a constructor T(QObject* owner).
    template <class T> void Register(const QString& className) {
        Register(className, [](QObject* owner) -> QObject* {
            if constexpr (std::is_base_of_v<QWidget, T>) {
                auto* parent = qobject_cast<QWidget*>(owner);
                return parent != nullptr ? new T(parent) : nullptr;
            } else {
                return new T(owner);
            }
        });
    }

    // Null when the class is not in the table.
    const Factory* Find(const QString& className) const;

private:
    std::map<QString, Factory> factories_;
};

// Reads a form resource into an existing window.
//
// The resource is UTF-8 text with one block per component, nested as the controls are:
//
//     Form1 : TForm1 {
//         Caption = "Zeichwandel"        # strings in double quotes (escapes: \\ and \")
//         Left = 100                     # integers, optionally negative
//         BorderIcons = [biSystemMenu]   # sets of identifiers
//         ActiveControl = LoadBtn        # identifiers: enum values, true/false, components
//         LoadBtn : TBitBtn {
//             OnClick = LoadBtnClick     # events bind to a method of the window
//         }
//     }
//
// `#` starts a comment that runs to the end of the line. The outer block describes the window
// itself and must name its class (or a base class of it). Every component gets its name as
// objectName() before any of its properties is written. Properties are written in the order the
// resource lists them: a Q_PROPERTY of that name (enums and flags through their identifiers),
// else one of the properties every control has (see ControlProperties.h). Component references
// are resolved once the whole resource is read. `OnClick = Name` connects the component's
// clicked() signal to the window's method `Name(TObject* Sender)`, called through RunGuarded
// with the component as Sender.
//
// Anything the reader does not understand (syntax, class, property, value, component, method)
// throws Exception naming the resource and line; nothing is ever skipped. So does a component
// nested deeper than MaxNesting, and a name that Qt or the toolkit keeps for objects of its own
// (see IsReservedName): such a component would be mistaken for that object.
class TFormReader {
public:
    // Components directly inside the window are at depth 1. Real forms need two or three levels;
    // the limit keeps the reader's recursion, and Qt's over the widget tree, far from the stack's
    // end.
    static constexpr int MaxNesting = 32;

    // Names beginning with "qt_" are Qt's (its scroll areas name their viewport
    // "qt_scrollarea_viewport"); names beginning with "zw" and a capital letter are the
    // toolkit's own helpers (the arranger of aligned controls, event bindings).
    static bool IsReservedName(const QString& name);

    explicit TFormReader(TClassTable classes = TClassTable::Toolkit());

    // Reads the resource or file at `path` (":/forms/..." for compiled-in forms).
    void Read(QObject* root, const QString& path) const;
    // Reads resource text; `sourceName` names it in error messages.
    void ReadText(QObject* root, const QByteArray& text, const QString& sourceName) const;

private:
    TClassTable classes_;
};
