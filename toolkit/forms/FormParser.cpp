#include "FormParser.h"

#include "FormLexer.h"

#include <utility>

namespace {

class TFormParser {
public:
    TFormParser(std::vector<TFormToken> tokens, const QString& source)
        : tokens_(std::move(tokens)), source_(source) {}

    TFormNode Run() {
        const TFormToken name =
            Expect(TFormToken::Kind::Identifier, QStringLiteral("Komponentenname"));
        ExpectSymbol(QStringLiteral(":"));
        TFormNode window = ReadComponent(name, 0);
        const TFormToken& end = Next();
        if (end.kind != TFormToken::Kind::End)
            Fail(end.line,
                 QStringLiteral("Dateiende erwartet, gefunden: %1").arg(DescribeToken(end)));
        return window;
    }

private:
    [[noreturn]] void Fail(int line, const QString& what) const { FormError(source_, line, what); }

    const TFormToken& Peek() const { return tokens_[position_]; }

    // Stays on the End token once it is reached.
    const TFormToken& Next() {
        const TFormToken& token = Peek();
        if (position_ < tokens_.size() - 1) ++position_;
        return token;
    }

    static bool IsSymbol(const TFormToken& token, const QString& symbol) {
        return token.kind == TFormToken::Kind::Symbol && token.text == symbol;
    }

    TFormToken Expect(TFormToken::Kind kind, const QString& what) {
        const TFormToken& token = Next();
        if (token.kind != kind)
            Fail(token.line,
                 QStringLiteral("%1 erwartet, gefunden: %2").arg(what, DescribeToken(token)));
        return token;
    }

    void ExpectSymbol(const QString& symbol) {
        const TFormToken& token = Next();
        if (!IsSymbol(token, symbol))
            Fail(token.line,
                 QStringLiteral("\"%1\" erwartet, gefunden: %2").arg(symbol, DescribeToken(token)));
    }

    // The rest of `Name : TClass { ... }` after the colon; `depth` 0 is the window.
    TFormNode ReadComponent(const TFormToken& name, int depth) {
        if (depth > FormMaxNesting)
            Fail(
                name.line,
                QStringLiteral("%1 liegt tiefer als %2 Ebenen").arg(name.text).arg(FormMaxNesting));
        TFormNode component;
        component.kind = TFormNode::Kind::Component;
        component.name = name.text;
        component.line = name.line;
        const TFormToken type = Expect(TFormToken::Kind::Identifier, QStringLiteral("Klassenname"));
        component.className = type.text;
        component.classLine = type.line;
        ExpectSymbol(QStringLiteral("{"));
        ReadMembers(component, depth);
        return component;
    }

    void ReadMembers(TFormNode& component, int depth) {
        for (;;) {
            if (IsSymbol(Peek(), QStringLiteral("}"))) {
                Next();
                return;
            }
            const TFormToken name = Expect(TFormToken::Kind::Identifier,
                                           QStringLiteral("Eigenschaft, Komponente oder \"}\""));
            const TFormToken& after = Next();
            if (IsSymbol(after, QStringLiteral(":"))) {
                component.members.push_back(ReadComponent(name, depth + 1));
            } else if (IsSymbol(after, QStringLiteral("="))) {
                TFormNode property;
                property.name = name.text;
                property.line = name.line;
                property.value = ReadValue();
                component.members.push_back(std::move(property));
            } else {
                Fail(after.line, QStringLiteral("\"=\" oder \":\" erwartet, gefunden: %1")
                                     .arg(DescribeToken(after)));
            }
        }
    }

    TPropertyValue ReadValue() {
        const TFormToken& token = Next();
        TPropertyValue value;
        switch (token.kind) {
        case TFormToken::Kind::Integer:
            value.kind = TPropertyValue::Kind::Integer;
            value.integer = token.integer;
            return value;
        case TFormToken::Kind::String:
            value.kind = TPropertyValue::Kind::String;
            value.text = token.text;
            return value;
        case TFormToken::Kind::Identifier:
            value.kind = TPropertyValue::Kind::Identifier;
            value.text = token.text;
            return value;
        case TFormToken::Kind::Symbol:
            if (token.text == QLatin1String("[")) return ReadSet();
            break;
        case TFormToken::Kind::End:
            break;
        }
        Fail(token.line, QStringLiteral("Wert erwartet, gefunden: %1").arg(DescribeToken(token)));
    }

    // The rest of `[a, b, ...]` after the bracket.
    TPropertyValue ReadSet() {
        TPropertyValue value;
        value.kind = TPropertyValue::Kind::Set;
        if (IsSymbol(Peek(), QStringLiteral("]"))) {
            Next();
            return value;
        }
        for (;;) {
            value.items
                << Expect(TFormToken::Kind::Identifier, QStringLiteral("Element der Menge")).text;
            const TFormToken& separator = Next();
            if (IsSymbol(separator, QStringLiteral("]"))) return value;
            if (!IsSymbol(separator, QStringLiteral(",")))
                Fail(separator.line, QStringLiteral("\",\" oder \"]\" erwartet, gefunden: %1")
                                         .arg(DescribeToken(separator)));
        }
    }

    std::vector<TFormToken> tokens_;
    const QString& source_;
    std::size_t position_ = 0;
};

} // namespace

TFormNode ParseForm(const QByteArray& text, const QString& source) {
    return TFormParser(TokenizeForm(QString::fromUtf8(text), source), source).Run();
}
