#pragma once

#include "FormParser.h"
#include "FormStandardClasses.h"

#include <QByteArray>
#include <QObject>
#include <QString>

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
//
// The reading has three stages: the lexer splits the text into tokens (FormLexer.h), the parser
// builds the tree of components and properties (FormParser.h), and the writer applies the tree
// to the window (FormWriter.h). A resource with a syntax error creates nothing.
class FormReader {
public:
    // How deep components may nest (FormParser.h).
    static constexpr int MaxNesting = FormMaxNesting;

    // Whether Qt or the toolkit keeps `name` for objects of its own (FormWriter.h).
    static bool IsReservedName(const QString& name);

    explicit FormReader(ClassTable classes = ToolkitClasses());

    // Reads the resource or file at `path` (":/forms/..." for compiled-in forms).
    void Read(QObject* root, const QString& path) const;
    // Reads resource text; `sourceName` names it in error messages.
    void ReadText(QObject* root, const QByteArray& text, const QString& sourceName) const;

private:
    ClassTable classes_;
};
