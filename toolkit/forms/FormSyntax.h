#pragma once

#include "FormValues.h"

#include <QString>

#include <vector>

// A form resource as the parser reads it, before anything is created. A node is a component block
// `Name : TClass { ... }` or a property `Name = value` inside one.
struct FormNode {
    enum class Kind { Component, Property };
    Kind kind = Kind::Property;
    QString name;
    int line = 0; // where the name stands

    // A component: its class, then its properties and nested components in the order written.
    // The order matters beyond one control: a control that stops following its parent's font
    // keeps the font the parent has at that point.
    QString className;
    int classLine = 0;
    std::vector<FormNode> members;

    // A property.
    PropertyValue value;
};

// Throws Exception "Formular <source>, Zeile <line>: <what>", the one form of every error a
// resource causes, whichever stage finds it.
[[noreturn]] void FormError(const QString& source, int line, const QString& what);
