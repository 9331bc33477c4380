#pragma once

#include "FormSyntax.h"

#include <QByteArray>
#include <QString>

// Components directly inside the window are at depth 1. Real forms need two or three levels; the
// limit keeps the parser's recursion, and the writer's and Qt's over the widget tree, far from
// the stack's end.
inline constexpr int FormMaxNesting = 32;

// The tree of a resource in UTF-8 (see FormReader.h for the language): the outer component, which
// describes the window. Throws FormError's Exception for anything that is not a form and for a
// component nested deeper than FormMaxNesting. Names and classes are checked by the writer.
FormNode ParseForm(const QByteArray& text, const QString& source);
