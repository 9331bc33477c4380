#pragma once

#include <QString>

#include <vector>

// One word of a form resource.
struct FormToken {
    enum class Kind { Identifier, Integer, String, Symbol, End };
    Kind kind = Kind::End;
    QString text; // identifier, string contents, or the symbol character
    qint64 integer = 0;
    int line = 0;
};

// The token as an error message names it: identifiers and numbers as written, strings and
// symbols in double quotes, the end as "Dateiende".
QString DescribeToken(const FormToken& token);

// The tokens of resource text, the last one End. Identifiers start with a letter or "_" and may
// hold dots (Font.Name); integers are decimal with an optional "-"; strings stand in double
// quotes on one line, with the escapes \\ and \"; the symbols are : { } = [ ] and the comma; `#`
// starts a comment that runs to the end of the line. Throws FormError's Exception at the first
// character that starts no token and for a number too large for 64 bits.
std::vector<FormToken> TokenizeForm(const QString& text, const QString& source);
