/*
 * Splits form text into tokens in a single forward pass and ends the list with an End token, which
 * the parser relies on to stop. The first character of each token picks the routine that reads it,
 * and each routine leaves the position just past what it consumed. Errors carry the line reached
 * so far.
 */
#include "FormLexer.h"

#include "FormSyntax.h"
#include "Messages.h"

QString DescribeToken(const FormToken& token) {
    switch (token.kind) {
    case FormToken::Kind::Identifier:
        return token.text;
    case FormToken::Kind::Integer:
        return QString::number(token.integer);
    case FormToken::Kind::String:
    case FormToken::Kind::Symbol:
        return QLatin1Char('"') + token.text + QLatin1Char('"');
    case FormToken::Kind::End:
        return Msg::EndOfForm();
    }
    return {};
}

namespace {

bool IsIdentifierStart(QChar c) {
    return c.isLetter() || c == QLatin1Char('_');
}

// The dot makes Font.Name one token, and also makes ReadInteger reject "1.5".
bool IsIdentifierPart(QChar c) {
    return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('.');
}

// One pass over the text, keeping the line it has reached.
class FormLexer {
public:
    FormLexer(const QString& text, const QString& source) : text_(text), source_(source) {}

    std::vector<FormToken> Run() {
        std::vector<FormToken> tokens;
        while (i_ < text_.size()) {
            const QChar c = text_[i_];
            // Tested before isSpace(), which is also true for a newline and would leave the line
            // uncounted.
            if (c == QLatin1Char('\n')) {
                ++line_;
                ++i_;
            } else if (c.isSpace()) {
                ++i_;
            } else if (c == QLatin1Char('#')) {
                // Stops in front of the newline so that the main loop counts it.
                while (i_ < text_.size() && text_[i_] != QLatin1Char('\n'))
                    ++i_;
            } else if (IsIdentifierStart(c)) {
                tokens.push_back(ReadIdentifier());
            } else if (c.isDigit() || (c == QLatin1Char('-') && i_ + 1 < text_.size() &&
                                       text_[i_ + 1].isDigit())) {
                // A "-" gets here only with a digit right behind it; alone it is an unexpected
                // character.
                tokens.push_back(ReadInteger());
            } else if (c == QLatin1Char('"')) {
                tokens.push_back(ReadString());
            } else if (QStringLiteral(":{}=[],").contains(c)) {
                tokens.push_back({FormToken::Kind::Symbol, QString(c), 0, line_});
                ++i_;
            } else {
                Fail(Msg::UnexpectedCharacter(c));
            }
        }
        tokens.push_back({FormToken::Kind::End, {}, 0, line_});
        return tokens;
    }

private:
    [[noreturn]] void Fail(const QString& what) const { FormError(source_, line_, what); }

    bool AtIdentifierPart() const { return i_ < text_.size() && IsIdentifierPart(text_[i_]); }

    FormToken ReadIdentifier() {
        const qsizetype start = i_;
        while (AtIdentifierPart())
            ++i_;
        return {FormToken::Kind::Identifier, text_.mid(start, i_ - start), 0, line_};
    }

    FormToken ReadInteger() {
        const qsizetype start = i_;
        // Steps over the sign or first digit, which Run has already checked; the sign stays in the
        // text converted below, so "-12" gives -12.
        ++i_;
        while (i_ < text_.size() && text_[i_].isDigit())
            ++i_;
        bool ok = false;
        // ok turns false on overflow, for example for 9223372036854775808, one above the largest
        // qint64.
        const qint64 value = text_.mid(start, i_ - start).toLongLong(&ok);
        // "12px" or "1.5" is no number followed by a name.
        if (!ok || AtIdentifierPart()) Fail(Msg::InvalidNumber());
        return {FormToken::Kind::Integer, {}, value, line_};
    }

    FormToken ReadString() {
        QString value;
        ++i_;
        for (;;) {
            // A newline is an error here, so a forgotten quote is reported on its own line instead
            // of swallowing the lines after it.
            if (i_ >= text_.size() || text_[i_] == QLatin1Char('\n'))
                Fail(Msg::UnterminatedString());
            const QChar c = text_[i_++];
            if (c == QLatin1Char('"')) break;
            // Only a quote or a backslash may follow, and it is added without the escaping
            // backslash: a\"b becomes a"b, while \n is an error.
            if (c == QLatin1Char('\\')) {
                if (i_ >= text_.size() ||
                    (text_[i_] != QLatin1Char('"') && text_[i_] != QLatin1Char('\\')))
                    Fail(Msg::UnknownEscape());
                value += text_[i_++];
            } else {
                value += c;
            }
        }
        return {FormToken::Kind::String, value, 0, line_};
    }

    // References, not copies: both strings must outlive the lexer, as they do in TokenizeForm,
    // where it lasts for one expression.
    const QString& text_;
    const QString& source_;
    qsizetype i_ = 0;
    int line_ = 1;
};

} // namespace

std::vector<FormToken> TokenizeForm(const QString& text, const QString& source) {
    return FormLexer(text, source).Run();
}
