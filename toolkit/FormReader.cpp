/*
 * Builds a window's components from a text resource. The text is cut into tokens completely, then
 * a TReadSession walks them by recursive descent, creating each component through the class
 * table's factories and writing properties in the order they appear. Properties that point to
 * other components are collected and written once the whole tree exists, and the window-wide
 * settings follow last. Event properties become small binding objects that call a method of the
 * window. Errors surface as an Exception naming the source and line; what was created or set
 * before the error is not undone here.
 */
#include "FormReader.h"

#include "Application.h"
#include "Buttons.h"
#include "ControlProperties.h"
#include "Dialogs.h"
#include "Exception.h"
#include "Label.h"
#include "Memo.h"

#include <QFile>
#include <QMetaMethod>
#include <QMetaProperty>
#include <QPointer>
#include <QSet>
#include <QWidget>

#include <algorithm>
#include <limits>
#include <utility>
#include <vector>

// These names are what a resource writes after the colon. A class missing from the table given to
// the reader makes ReadComponent fail.
TClassTable TClassTable::Toolkit() {
    TClassTable table;
    table.Register<TButton>(QStringLiteral("TButton"));
    table.Register<TBitBtn>(QStringLiteral("TBitBtn"));
    table.Register<TLabel>(QStringLiteral("TLabel"));
    table.Register<TMemo>(QStringLiteral("TMemo"));
    table.Register<TOpenDialog>(QStringLiteral("TOpenDialog"));
    table.Register<TSaveDialog>(QStringLiteral("TSaveDialog"));
    return table;
}

// Registering a name again replaces its earlier factory.
void TClassTable::Register(const QString& className, Factory factory) {
    factories_[className] = std::move(factory);
}

// Returns null for an unknown class. The pointer leads into the table, so it must not be kept
// beyond the life of its entry.
const TClassTable::Factory* TClassTable::Find(const QString& className) const {
    const auto found = factories_.find(className);
    return found != factories_.end() ? &found->second : nullptr;
}

namespace {

// Calls one method of the window each time the component it belongs to emits its signal.
class TEventBinding : public QObject {
    Q_OBJECT

public:
    // The component is the parent, so the binding is destroyed along with it. The window is held
    // by a QPointer, which turns null if the window goes first.
    TEventBinding(QObject* component, const QString& event, QObject* window, int methodIndex)
        : QObject(component), window_(window), methodIndex_(methodIndex) {
        // The object name is how BindEvent finds an earlier binding for the same event.
        setObjectName(BindingName(event));
    }

    // For OnClick this gives zwEvent:OnClick. IsReservedName refuses names starting like this, so
    // no component of a resource can be mistaken for a binding.
    static QString BindingName(const QString& event) { return QStringLiteral("zwEvent:") + event; }

public slots:
    void Fire() {
        // Everything the call needs is copied to locals first, since the members vanish if the
        // handler deletes the component.
        QPointer<QObject> window = window_;
        QObject* sender = parent();
        const int methodIndex = methodIndex_;
        // The handler may close the window and with it this binding; touch nothing afterwards.
        RunGuarded([&] {
            if (window == nullptr) return;
            // Qt's calling convention puts the return value in slot 0, null here because it is
            // ignored, and pointers to the arguments after it. HandlerIndex has made sure that the
            // method takes exactly one QObject pointer.
            void* arguments[] = {nullptr, &sender};
            QMetaObject::metacall(window, QMetaObject::InvokeMetaMethod, methodIndex, arguments);
        });
    }

private:
    QPointer<QObject> window_;
    int methodIndex_;
};

// One lexical unit, with the line it stands on for error messages. Which of text and integer is
// filled depends on the kind.
struct TToken {
    enum class Kind { Identifier, Integer, String, Symbol, End };
    Kind kind = Kind::End;
    QString text; // identifier, string contents, or the symbol character
    qint64 integer = 0;
    int line = 0;
};

QString Describe(const TToken& token) {
    switch (token.kind) {
    case TToken::Kind::Identifier:
        return token.text;
    case TToken::Kind::Integer:
        return QString::number(token.integer);
    case TToken::Kind::String:
        return QLatin1Char('"') + token.text + QLatin1Char('"');
    case TToken::Kind::Symbol:
        return QLatin1Char('"') + token.text + QLatin1Char('"');
    case TToken::Kind::End:
        return QStringLiteral("Dateiende");
    }
    return {};
}

// Formats every error that has a position, from the tokenizer as well as from the session.
[[noreturn]] void FailAt(const QString& source, int line, const QString& what) {
    throw Exception(
        QStringLiteral("Formular %1, Zeile %2: %3").arg(source).arg(line).arg(what).toStdString());
}

bool IsIdentifierStart(QChar c) {
    return c.isLetter() || c == QLatin1Char('_');
}

// The dot belongs to the name, so Font.Size arrives as a single identifier and needs no handling
// in the parser.
bool IsIdentifierPart(QChar c) {
    return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('.');
}

// Splits the whole text or throws at the first character that fits nowhere. Line breaks are
// counted here and serve just as white space, so several entries may share a line.
std::vector<TToken> Tokenize(const QString& text, const QString& source) {
    std::vector<TToken> tokens;
    int line = 1;
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n) {
        const QChar c = text[i];
        if (c == QLatin1Char('\n')) {
            ++line;
            ++i;
        } else if (c.isSpace()) {
            ++i;
        } else if (c == QLatin1Char('#')) {
            // Stops in front of the line break, which the main loop must still see to count the
            // line.
            while (i < n && text[i] != QLatin1Char('\n'))
                ++i;
        } else if (IsIdentifierStart(c)) {
            const qsizetype start = i;
            while (i < n && IsIdentifierPart(text[i]))
                ++i;
            tokens.push_back({TToken::Kind::Identifier, text.mid(start, i - start), 0, line});
        } else if (c.isDigit() || (c == QLatin1Char('-') && i + 1 < n && text[i + 1].isDigit())) {
            const qsizetype start = i;
            ++i;
            while (i < n && text[i].isDigit())
                ++i;
            bool ok = false;
            const qint64 value = text.mid(start, i - start).toLongLong(&ok);
            // Besides values that overflow 64 bits, this refuses a number running into a name
            // character. 12px is an error rather than 12 followed by px, and 1.5 is one too,
            // because the dot counts as a name character.
            if (!ok || (i < n && IsIdentifierPart(text[i])))
                FailAt(source, line, QStringLiteral("ungültige Zahl"));
            tokens.push_back({TToken::Kind::Integer, {}, value, line});
        } else if (c == QLatin1Char('"')) {
            QString value;
            ++i;
            for (;;) {
                // A string must end on the line it starts on, so a forgotten quote is reported
                // where it was opened.
                if (i >= n || text[i] == QLatin1Char('\n'))
                    FailAt(source, line, QStringLiteral("Zeichenkette ohne schließendes \""));
                const QChar s = text[i++];
                if (s == QLatin1Char('"')) break;
                if (s == QLatin1Char('\\')) {
                    // A backslash may precede just a quote or another backslash: a\"b in the
                    // resource yields a"b. A sequence such as \n is an error, not a line break.
                    if (i >= n || (text[i] != QLatin1Char('"') && text[i] != QLatin1Char('\\')))
                        FailAt(source, line,
                               QStringLiteral("unbekannte Escape-Folge in Zeichenkette"));
                    value += text[i++];
                } else {
                    value += s;
                }
            }
            tokens.push_back({TToken::Kind::String, value, 0, line});
        } else if (QStringLiteral(":{}=[],").contains(c)) {
            tokens.push_back({TToken::Kind::Symbol, QString(c), 0, line});
            ++i;
        } else {
            FailAt(source, line, QStringLiteral("unerwartetes Zeichen \"%1\"").arg(c));
        }
    }
    // The closing End token keeps the vector from ever being empty. Peek and Next rely on that
    // when they stop at the last token.
    tokens.push_back({TToken::Kind::End, {}, 0, line});
    return tokens;
}

// Walks up the base classes, so a resource may name the window's own class or one it derives from.
bool InheritsClass(const QMetaObject* type, const QString& className) {
    for (; type != nullptr; type = type->superClass())
        if (className == QLatin1String(type->className())) return true;
    return false;
}

// One reading of one resource into one window.
class TReadSession {
public:
    // The class table is held by reference and must outlive the session; the tokens are owned.
    TReadSession(const TClassTable& classes, QObject* root, const QString& source,
                 std::vector<TToken> tokens)
        : classes_(classes), root_(root), source_(source), tokens_(std::move(tokens)) {}

    void Run() {
        const TToken name = Expect(TToken::Kind::Identifier, QStringLiteral("Komponentenname"));
        ExpectSymbol(QStringLiteral(":"));
        const TToken type = Expect(TToken::Kind::Identifier, QStringLiteral("Klassenname"));
        // The window already exists, so its class is checked instead of being created through the
        // table.
        if (!InheritsClass(root_->metaObject(), type.text))
            Fail(type.line, QStringLiteral("das Fenster ist ein %1, kein %2")
                                .arg(QLatin1String(root_->metaObject()->className()), type.text));
        CheckName(name);
        root_->setObjectName(name.text);
        // Entering the window's name keeps components from reusing it and lets object properties
        // refer to the window itself.
        names_.insert(name.text);
        ExpectSymbol(QStringLiteral("{"));
        ReadBody(root_, 0);
        // ReadBody has consumed the window's closing brace, so anything but End is surplus text.
        const TToken& end = Next();
        if (end.kind != TToken::Kind::End)
            Fail(end.line, QStringLiteral("Dateiende erwartet, gefunden: %1").arg(Describe(end)));

        // References come before the finishing pass, which wants a window whose components and
        // properties are complete.
        ResolveReferences();
        if (auto* window = qobject_cast<QWidget*>(root_)) FinishControlProperties(window);
    }

private:
    // An object property waiting for its target. The line is stored because the error may be found
    // long after the assignment was read.
    struct TReference {
        QObject* object;
        QMetaProperty property;
        QString target;
        int line;
    };

    [[noreturn]] void Fail(int line, const QString& what) const { FailAt(source_, line, what); }

    const TToken& Peek(std::size_t ahead = 0) const {
        // Looking beyond the end yields the End token again instead of leaving the vector.
        return tokens_[std::min(position_ + ahead, tokens_.size() - 1)];
    }

    // Does not advance past End, so a truncated resource runs into an error message and not out of
    // bounds. The returned reference stays valid because the tokens do not change during the
    // session.
    const TToken& Next() {
        const TToken& token = Peek();
        if (position_ < tokens_.size() - 1) ++position_;
        return token;
    }

    bool IsSymbol(const TToken& token, const QString& symbol) const {
        return token.kind == TToken::Kind::Symbol && token.text == symbol;
    }

    // Consumes one token and fails unless it has the wanted kind; `what` is the German phrase for
    // the message.
    TToken Expect(TToken::Kind kind, const QString& what) {
        const TToken& token = Next();
        if (token.kind != kind)
            Fail(token.line,
                 QStringLiteral("%1 erwartet, gefunden: %2").arg(what, Describe(token)));
        return token;
    }

    void ExpectSymbol(const QString& symbol) {
        const TToken& token = Next();
        if (!IsSymbol(token, symbol))
            Fail(token.line,
                 QStringLiteral("\"%1\" erwartet, gefunden: %2").arg(symbol, Describe(token)));
    }

    // Names an object in messages in the form Button1 (TButton).
    QString Label(const QObject* object) const {
        return QStringLiteral("%1 (%2)").arg(object->objectName(),
                                             QLatin1String(object->metaObject()->className()));
    }

    void CheckName(const TToken& name) const {
        if (TFormReader::IsReservedName(name.text))
            Fail(name.line,
                 QStringLiteral("der Name %1 ist für interne Objekte vorbehalten").arg(name.text));
    }

    // `depth` is the nesting of `object`: 0 for the window.
    void ReadBody(QObject* object, int depth) {
        // Each entry starts with a name, and the token after it decides: a colon opens a nested
        // component, an equals sign assigns a property. Both may alternate freely. The caller has
        // consumed the opening brace; the closing one is consumed here.
        for (;;) {
            const TToken& token = Peek();
            if (IsSymbol(token, QStringLiteral("}"))) {
                Next();
                return;
            }
            // At the end of the text this fails too, so a missing closing brace is reported
            // instead of looping.
            const TToken name = Expect(TToken::Kind::Identifier,
                                       QStringLiteral("Eigenschaft, Komponente oder \"}\""));
            const TToken& after = Next();
            if (IsSymbol(after, QStringLiteral(":")))
                ReadComponent(object, name, depth + 1);
            else if (IsSymbol(after, QStringLiteral("=")))
                Assign(object, name, ReadValue());
            else
                Fail(
                    after.line,
                    QStringLiteral("\"=\" oder \":\" erwartet, gefunden: %1").arg(Describe(after)));
        }
    }

    void ReadComponent(QObject* owner, const TToken& name, int depth) {
        // ReadBody and this method call each other, so the limit bounds the recursion on the call
        // stack. The window counts as 0 and its direct children as 1.
        if (depth > TFormReader::MaxNesting)
            Fail(name.line, QStringLiteral("%1 liegt tiefer als %2 Ebenen")
                                .arg(name.text)
                                .arg(TFormReader::MaxNesting));
        CheckName(name);
        const TToken type = Expect(TToken::Kind::Identifier, QStringLiteral("Klassenname"));
        const TClassTable::Factory* factory = classes_.Find(type.text);
        if (factory == nullptr)
            Fail(type.line, QStringLiteral("unbekannte Klasse %1").arg(type.text));
        // Names are unique in the whole form, not just within one parent, because
        // ResolveReferences looks a component up by name alone.
        if (names_.contains(name.text))
            Fail(name.line, QStringLiteral("Komponente %1 gibt es schon").arg(name.text));
        QObject* component = (*factory)(owner);
        // A factory returns null when the owner cannot hold a component of this class.
        if (component == nullptr)
            Fail(type.line, QStringLiteral("%1 (%2) kann nicht in %3 liegen")
                                .arg(name.text, type.text, Label(owner)));
        // The name is set before the body is read because errors in the body mention the component
        // through Label.
        component->setObjectName(name.text);
        names_.insert(name.text);
        ExpectSymbol(QStringLiteral("{"));
        ReadBody(component, depth);
    }

    // Records just how the value was written. An identifier may turn out to be a boolean, an enum
    // key, a component or a method; whoever receives the value decides and checks.
    TPropertyValue ReadValue() {
        const TToken& token = Next();
        TPropertyValue value;
        switch (token.kind) {
        case TToken::Kind::Integer:
            value.kind = TPropertyValue::Kind::Integer;
            value.integer = token.integer;
            return value;
        case TToken::Kind::String:
            value.kind = TPropertyValue::Kind::String;
            value.text = token.text;
            return value;
        case TToken::Kind::Identifier:
            value.kind = TPropertyValue::Kind::Identifier;
            value.text = token.text;
            return value;
        case TToken::Kind::Symbol:
            // The opening bracket is already consumed when ReadSet starts.
            if (token.text == QLatin1String("[")) return ReadSet();
            break;
        case TToken::Kind::End:
            break;
        }
        Fail(token.line, QStringLiteral("Wert erwartet, gefunden: %1").arg(Describe(token)));
    }

    TPropertyValue ReadSet() {
        TPropertyValue value;
        value.kind = TPropertyValue::Kind::Set;
        // The empty set needs its own test, as the loop demands an element first. For the same
        // reason a trailing comma, as in [a, ], is an error.
        if (IsSymbol(Peek(), QStringLiteral("]"))) {
            Next();
            return value;
        }
        for (;;) {
            value.items
                << Expect(TToken::Kind::Identifier, QStringLiteral("Element der Menge")).text;
            const TToken& separator = Next();
            if (IsSymbol(separator, QStringLiteral("]"))) return value;
            if (!IsSymbol(separator, QStringLiteral(",")))
                Fail(separator.line, QStringLiteral("\",\" oder \"]\" erwartet, gefunden: %1")
                                         .arg(Describe(separator)));
        }
    }

    // Tries the object's own Qt property first, then an event, then the properties common to all
    // controls. A name that none of them knows is an error.
    void Assign(QObject* object, const TToken& name, const TPropertyValue& value) {
        const QString& property = name.text;
        const QString where = QStringLiteral("%1 von %2").arg(property, Label(object));
        // The helpers throw without a position; the handler below adds the property, the object
        // and the line.
        try {
            // Qt's own properties are lower case; the resource speaks only the toolkit's names.
            const int index = property.front().isUpper()
                                  ? object->metaObject()->indexOfProperty(property.toLatin1())
                                  : -1;
            // A dotted name such as Font.Size is no Qt property and goes on to SetControlProperty.
            if (index >= 0) {
                WriteProperty(object, object->metaObject()->property(index), value, name.line);
                return;
            }
            // The third letter must be a capital, so OnClick counts as an event while a name like
            // Only does not.
            if (property.startsWith(QLatin1String("On")) && property.size() > 2 &&
                property[2].isUpper()) {
                BindEvent(object, property, value);
                return;
            }
            auto* control = qobject_cast<QWidget*>(object);
            if (control != nullptr && SetControlProperty(control, property, value)) return;
        } catch (const std::exception& error) {
            Fail(name.line, QStringLiteral("%1: %2").arg(where, QString::fromUtf8(error.what())));
        }
        // Stands outside the try block, otherwise its message would be caught and given the
        // position twice.
        Fail(name.line, QStringLiteral("unbekannte Eigenschaft %1").arg(where));
    }

    // The property's type decides which kind of value is accepted. A mismatch throws instead of
    // converting, so a quoted "5" does not fit an integer property.
    void WriteProperty(QObject* object, const QMetaProperty& property, const TPropertyValue& value,
                       int line) {
        if (!property.isWritable()) throw Exception("die Eigenschaft ist schreibgeschützt");
        const QMetaType type = property.metaType();
        QVariant written;
        // Must come before the enum test, because Qt reports a flag type as an enum type as well.
        if (property.isFlagType()) {
            if (value.kind != TPropertyValue::Kind::Set) InvalidValue(value);
            int flags = 0;
            for (const QString& item : value.items) {
                bool ok = false;
                // Keys are combined by OR: two keys worth 1 and 2 give 3, a repeated key changes
                // nothing, and an empty set writes 0.
                flags |= property.enumerator().keyToValue(item.toLatin1(), &ok);
                if (!ok) InvalidValue(value);
            }
            written = flags;
        } else if (property.isEnumType()) {
            // Stays false when the value is no identifier, so a number is refused in the same way
            // as an unknown key.
            bool ok = false;
            const int key = value.kind == TPropertyValue::Kind::Identifier
                                ? property.enumerator().keyToValue(value.text.toLatin1(), &ok)
                                : 0;
            if (!ok) InvalidValue(value);
            written = key;
        } else if (type.flags() & QMetaType::PointerToQObject) {
            if (value.kind != TPropertyValue::Kind::Identifier) InvalidValue(value);
            // The target may be declared further down, so the name is just noted here;
            // ResolveReferences looks it up and writes it.
            references_.push_back({object, property, value.text, line});
            return;
        } else if (type.id() == QMetaType::Bool) {
            if (value.kind != TPropertyValue::Kind::Identifier ||
                (value.text != QLatin1String("true") && value.text != QLatin1String("false")))
                InvalidValue(value);
            written = value.text == QLatin1String("true");
        } else if (type.id() == QMetaType::Int || type.id() == QMetaType::LongLong ||
                   type.id() == QMetaType::Double) {
            if (value.kind != TPropertyValue::Kind::Integer) InvalidValue(value);
            // Tokens carry 64 bits. A value such as 3000000000 must be refused here, before it is
            // converted to the property's int.
            if (type.id() == QMetaType::Int && (value.integer < std::numeric_limits<int>::min() ||
                                                value.integer > std::numeric_limits<int>::max()))
                InvalidValue(value);
            // Handed over as a 64-bit number; write converts it to the property's type.
            written = value.integer;
        } else if (type.id() == QMetaType::QString) {
            if (value.kind != TPropertyValue::Kind::String) InvalidValue(value);
            written = value.text;
        } else {
            throw Exception(
                QStringLiteral("Eigenschaften vom Typ %1 kann ein Formular nicht setzen")
                    .arg(QLatin1String(type.name()))
                    .toStdString());
        }
        if (!property.write(object, written)) InvalidValue(value);
    }

    [[noreturn]] static void InvalidValue(const TPropertyValue& value) {
        throw Exception(
            QStringLiteral("ungültiger Wert %1").arg(DescribeValue(value)).toStdString());
    }

    // The signal each event stands for.
    static const char* SignalOf(const QString& event) {
        if (event == QLatin1String("OnClick")) return "clicked()";
        return nullptr;
    }

    // Throws a plain Exception; Assign adds the resource line.
    void BindEvent(QObject* object, const QString& event, const TPropertyValue& value) {
        const char* signature = SignalOf(event);
        const int signalIndex =
            signature != nullptr ? object->metaObject()->indexOfSignal(signature) : -1;
        // Covers both an event without an entry in SignalOf and an object whose class lacks the
        // signal.
        if (signalIndex < 0) throw Exception("dieses Ereignis gibt es hier nicht");
        if (value.kind != TPropertyValue::Kind::Identifier)
            throw Exception("Methodenname erwartet, gefunden: " +
                            DescribeValue(value).toStdString());
        // Handlers are looked up in the window, whichever component the event belongs to.
        const int methodIndex = HandlerIndex(value.text);
        if (methodIndex < 0)
            throw Exception(QStringLiteral("%1 hat keine Methode %2(TObject* Sender)")
                                .arg(QLatin1String(root_->metaObject()->className()), value.text)
                                .toStdString());

        const QString bindingName = TEventBinding::BindingName(event);
        // A second assignment to the same event replaces the first, so one click does not call two
        // handlers. Without an earlier binding this deletes null, which does nothing.
        delete object->findChild<TEventBinding*>(bindingName, Qt::FindDirectChildrenOnly);
        auto* binding = new TEventBinding(object, event, root_, methodIndex);
        // The signal is known only by its index at run time, hence the connection through meta
        // methods. Fire takes no arguments and therefore fits any signal.
        QObject::connect(
            object, object->metaObject()->method(signalIndex), binding,
            binding->metaObject()->method(binding->metaObject()->indexOfSlot("Fire()")));
    }

    // Searches inherited methods too and returns the index of the first match, or -1.
    int HandlerIndex(const QString& name) const {
        const QMetaObject* type = root_->metaObject();
        for (int i = 0; i < type->methodCount(); ++i) {
            const QMetaMethod method = type->method(i);
            // Signals are passed over, so an event cannot be tied to one by name.
            if (method.methodType() != QMetaMethod::Method &&
                method.methodType() != QMetaMethod::Slot)
                continue;
            // Name and parameter must both fit; an overload with other parameters is skipped and
            // the search goes on.
            if (method.name() == name.toLatin1() && method.parameterCount() == 1 &&
                method.parameterMetaType(0) == QMetaType::fromType<QObject*>())
                return i;
        }
        return -1;
    }

    void ResolveReferences() {
        for (const TReference& reference : references_) {
            // Only components of the resource can be named; Qt's and the toolkit's own objects
            // carry reserved names and are never found.
            QObject* target = !names_.contains(reference.target) ? nullptr
                              : root_->objectName() == reference.target
                                  ? root_
                                  : root_->findChild<QObject*>(reference.target);
            // Null when Qt has no class information for the pointer type; the class check below is
            // then left out.
            const QMetaObject* wanted = reference.property.metaType().metaObject();
            const QString where =
                QStringLiteral("%1 von %2")
                    .arg(QLatin1String(reference.property.name()), Label(reference.object));
            if (target == nullptr)
                Fail(reference.line,
                     QStringLiteral("%1: keine Komponente %2").arg(where, reference.target));
            if (wanted != nullptr && !target->metaObject()->inherits(wanted))
                Fail(reference.line,
                     QStringLiteral("%1: %2 ist kein %3")
                         .arg(where, Label(target), QLatin1String(wanted->className())));
            bool written = false;
            try {
                // The variant takes the pointer as the property's own pointer type without
                // converting it, which is why the class had to be checked before.
                written = reference.property.write(
                    reference.object, QVariant(reference.property.metaType(), &target));
            } catch (const std::exception& error) {
                // Assign's handler is long gone by now, so an exception from a setter gets its
                // position here, with the line of the original assignment.
                Fail(reference.line,
                     QStringLiteral("%1: %2").arg(where, QString::fromUtf8(error.what())));
            }
            if (!written)
                Fail(reference.line,
                     QStringLiteral("%1: ungültiger Wert %2").arg(where, reference.target));
        }
    }

    const TClassTable& classes_;
    QObject* root_;
    QString source_;
    std::vector<TToken> tokens_;
    // Index of the next token, kept below tokens_.size() by Next.
    std::size_t position_ = 0;
    // The window's name and those of all components read so far.
    QSet<QString> names_;
    std::vector<TReference> references_;
};

} // namespace

// Reserves names beginning with qt_, and zw followed by a capital: zwEvent is refused, while zwei
// and plain zw are allowed. New internal objects need such a name to stay out of reach of object
// properties.
bool TFormReader::IsReservedName(const QString& name) {
    if (name.startsWith(QLatin1String("qt_"))) return true;
    return name.size() > 2 && name.startsWith(QLatin1String("zw")) && name[2].isUpper();
}

// The reader keeps its own table, which the sessions refer to.
TFormReader::TFormReader(TClassTable classes) : classes_(std::move(classes)) {}

// The path also serves as the source name in error messages. An empty file can be read but then
// fails for lack of a component name.
void TFormReader::Read(QObject* root, const QString& path) const {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw Exception(
            QStringLiteral("Formular %1 kann nicht gelesen werden").arg(path).toStdString());
    ReadText(root, file.readAll(), path);
}

void TFormReader::ReadText(QObject* root, const QByteArray& text, const QString& sourceName) const {
    // Tokenize finishes before the session exists, so a malformed token anywhere in the text is
    // reported before the window is touched.
    TReadSession(classes_, root, sourceName, Tokenize(QString::fromUtf8(text), sourceName)).Run();
}

#include "FormReader.moc"
