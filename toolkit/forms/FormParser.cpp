/*
 * Builds the component tree by recursive descent over the finished token list. One token after a
 * member's name decides what it is: a colon leads back into ReadComponent, an equals sign into
 * ReadValue. The position only moves forward, and the first mismatch throws, so no partial tree is
 * returned. Values keep their written form; what an identifier means is not decided here.
 */
#include "FormParser.h"

#include "FormLexer.h"
#include "Messages.h"

#include <utility>

namespace {

class FormParser {
public:
    FormParser(std::vector<FormToken> tokens, const QString& source)
        : tokens_(std::move(tokens)), source_(source) {}

    FormNode Run() {
        const FormToken name = Expect(FormToken::Kind::Identifier, Msg::ComponentName());
        ExpectSymbol(QStringLiteral(":"));
        FormNode window = ReadComponent(name, 0);
        // Nothing may follow the window's closing brace, so a second outer block is an error.
        const FormToken& end = Next();
        if (end.kind != FormToken::Kind::End)
            Fail(end.line, Msg::EndOfFormExpected(DescribeToken(end)));
        return window;
    }

private:
    [[noreturn]] void Fail(int line, const QString& what) const { FormError(source_, line, what); }

    // Needs a list that is not empty and ends with End; TokenizeForm delivers that.
    const FormToken& Peek() const { return tokens_[position_]; }

    // Stays on the End token once it is reached.
    const FormToken& Next() {
        const FormToken& token = Peek();
        // The position never passes the last token, so reading on after the end yields End again
        // and fails as an ordinary mismatch. The returned reference stays valid because the list
        // does not change during parsing.
        if (position_ < tokens_.size() - 1) ++position_;
        return token;
    }

    static bool IsSymbol(const FormToken& token, const QString& symbol) {
        return token.kind == FormToken::Kind::Symbol && token.text == symbol;
    }

    FormToken Expect(FormToken::Kind kind, const QString& what) {
        const FormToken& token = Next();
        if (token.kind != kind) Fail(token.line, Msg::Expected(what, DescribeToken(token)));
        return token;
    }

    void ExpectSymbol(const QString& symbol) {
        const FormToken& token = Next();
        if (!IsSymbol(token, symbol))
            Fail(token.line, Msg::SymbolExpected(symbol, DescribeToken(token)));
    }

    // The rest of `Name : TClass { ... }` after the colon; `depth` 0 is the window.
    FormNode ReadComponent(const FormToken& name, int depth) {
        // Checked before the recursion goes deeper: with a limit of 32, a component at depth 32 is
        // read and one at depth 33 throws.
        if (depth > FormMaxNesting) Fail(name.line, Msg::NestedTooDeep(name.text, FormMaxNesting));
        FormNode component;
        component.kind = FormNode::Kind::Component;
        component.name = name.text;
        component.line = name.line;
        const FormToken type = Expect(FormToken::Kind::Identifier, Msg::ClassName());
        component.className = type.text;
        // Kept apart from the name's line because the class may stand on a later line, and an
        // error about it should point there.
        component.classLine = type.line;
        ExpectSymbol(QStringLiteral("{"));
        ReadMembers(component, depth);
        return component;
    }

    void ReadMembers(FormNode& component, int depth) {
        for (;;) {
            if (IsSymbol(Peek(), QStringLiteral("}"))) {
                Next();
                return;
            }
            // A missing closing brace is caught here: End is not an identifier, so the loop cannot
            // run on past the text.
            const FormToken name = Expect(FormToken::Kind::Identifier, Msg::MemberOrEnd());
            const FormToken& after = Next();
            if (IsSymbol(after, QStringLiteral(":"))) {
                // Child components and properties go into the same list, which keeps the order of
                // the resource.
                component.members.push_back(ReadComponent(name, depth + 1));
            } else if (IsSymbol(after, QStringLiteral("="))) {
                FormNode property;
                property.name = name.text;
                property.line = name.line;
                property.value = ReadValue();
                component.members.push_back(std::move(property));
            } else {
                Fail(after.line, Msg::AssignmentOrComponent(DescribeToken(after)));
            }
        }
    }

    PropertyValue ReadValue() {
        const FormToken& token = Next();
        PropertyValue value;
        switch (token.kind) {
        case FormToken::Kind::Integer:
            value.kind = PropertyValue::Kind::Integer;
            value.integer = token.integer;
            return value;
        case FormToken::Kind::String:
            value.kind = PropertyValue::Kind::String;
            value.text = token.text;
            return value;
        case FormToken::Kind::Identifier:
            value.kind = PropertyValue::Kind::Identifier;
            value.text = token.text;
            return value;
        case FormToken::Kind::Symbol:
            // An opening bracket is the only symbol that can begin a value; the others, and End,
            // fall through to the error below.
            if (token.text == QLatin1String("[")) return ReadSet();
            break;
        case FormToken::Kind::End:
            break;
        }
        Fail(token.line, Msg::ValueExpected(DescribeToken(token)));
    }

    // The rest of `[a, b, ...]` after the bracket.
    PropertyValue ReadSet() {
        PropertyValue value;
        value.kind = PropertyValue::Kind::Set;
        // The empty set needs its own test because the loop starts by demanding an element. For
        // the same reason "[a,]" is an error: after a comma another identifier must come.
        if (IsSymbol(Peek(), QStringLiteral("]"))) {
            Next();
            return value;
        }
        for (;;) {
            // Repeated elements are kept as written.
            value.items << Expect(FormToken::Kind::Identifier, Msg::SetElement()).text;
            const FormToken& separator = Next();
            if (IsSymbol(separator, QStringLiteral("]"))) return value;
            if (!IsSymbol(separator, QStringLiteral(",")))
                Fail(separator.line, Msg::NextSetElementOrEnd(DescribeToken(separator)));
        }
    }

    std::vector<FormToken> tokens_;
    const QString& source_;
    std::size_t position_ = 0;
};

} // namespace

FormNode ParseForm(const QByteArray& text, const QString& source) {
    // The whole text is tokenized before parsing starts, so a bad character on the last line is
    // reported ahead of a misplaced token on the first. Bytes that are not valid UTF-8 become
    // replacement characters, which are errors outside strings and comments.
    return FormParser(TokenizeForm(QString::fromUtf8(text), source), source).Run();
}
