/*
 * Applies a parsed form tree to an existing window in two passes. The first walks the tree depth
 * first, creating components through the class table and writing their properties, but only queues
 * those that point to other objects. The second looks up the queued names and writes the pointers,
 * so a property may name a component that stands further down in the resource. The set of names
 * used so far serves both passes: it rejects duplicates in the first and limits what can be
 * referred to in the second.
 */
#include "FormWriter.h"

#include "ControlProperties.h"
#include "Exception.h"
#include "FormEvents.h"
#include "Messages.h"

#include <QMetaProperty>
#include <QSet>
#include <QWidget>

#include <vector>

namespace {

// Compares names up the whole chain of base classes, so the resource may name the window's own
// class or one it derives from.
bool InheritsClass(const QMetaObject* type, const QString& className) {
    for (; type != nullptr; type = type->superClass())
        if (className == QLatin1String(type->className())) return true;
    return false;
}

QString Label(const QObject* object) {
    return QStringLiteral("%1 (%2)").arg(object->objectName(),
                                         QLatin1String(object->metaObject()->className()));
}

// One writing of one resource into one window.
class FormWriter {
public:
    FormWriter(const ClassTable& classes, QObject* root, const QString& source)
        : classes_(classes), root_(root), source_(source) {}

    // An error ends the run by exception and nothing is rolled back: components and properties
    // applied before it stay as they are.
    void Run(const FormNode& window) {
        if (!InheritsClass(root_->metaObject(), window.className))
            Fail(window.classLine,
                 Msg::WindowOfOtherClass(root_->metaObject()->className(), window.className));
        CheckName(window);
        root_->setObjectName(window.name);
        // The window's name counts like a component's: no component may repeat it, and a reference
        // may name the window itself.
        names_.insert(window.name);
        WriteMembers(root_, window);

        // Must follow WriteMembers, which fills both the queue and the set of names.
        ResolveReferences();
        if (auto* control = qobject_cast<QWidget*>(root_)) FinishControlProperties(control);
    }

private:
    // A component property, written once every component exists.
    struct Reference {
        QObject* object;
        QMetaProperty property;
        QString target;
        int line;
    };

    [[noreturn]] void Fail(int line, const QString& what) const { FormError(source_, line, what); }

    void CheckName(const FormNode& component) const {
        if (IsReservedComponentName(component.name))
            Fail(component.line, Msg::ReservedName(component.name));
    }

    void WriteMembers(QObject* object, const FormNode& component) {
        for (const FormNode& member : component.members) {
            if (member.kind == FormNode::Kind::Component)
                Create(object, member);
            else
                Assign(object, member);
        }
    }

    void Create(QObject* owner, const FormNode& node) {
        CheckName(node);
        const ClassTable::Factory* factory = classes_.Find(node.className);
        if (factory == nullptr) Fail(node.classLine, Msg::UnknownClass(node.className));
        // Names are unique across the whole resource, not just within one owner, since references
        // are looked up by name alone. The check stands before the factory call, so a duplicate is
        // never created.
        if (names_.contains(node.name)) Fail(node.line, Msg::DuplicateComponent(node.name));
        QObject* component = (*factory)(owner);
        if (component == nullptr)
            Fail(node.classLine, Msg::CannotBePlaced(node.name, node.className, Label(owner)));
        // The name must be set before the members are written, because the error texts for them
        // take it from the object through Label.
        component->setObjectName(node.name);
        names_.insert(node.name);
        WriteMembers(component, node);
    }

    // Tries three meanings in turn: a Q_PROPERTY, an event, then a property shared by controls.
    // The first match wins, so a Q_PROPERTY hides an event or control property of the same name.
    // The name must not be empty, as its first character is read. Exceptions from any of the three
    // get the property and the resource line added here.
    void Assign(QObject* object, const FormNode& node) {
        const QString& property = node.name;
        const QString where = Msg::PropertyOf(property, Label(object));
        try {
            // Qt's own properties are lower case; the resource speaks only the toolkit's names.
            const int index = property.front().isUpper()
                                  ? object->metaObject()->indexOfProperty(property.toLatin1())
                                  : -1;
            if (index >= 0) {
                WriteProperty(object, object->metaObject()->property(index), node);
                return;
            }
            if (IsEventName(property)) {
                BindEvent(object, property, node.value, root_);
                return;
            }
            auto* control = qobject_cast<QWidget*>(object);
            if (control != nullptr && SetControlProperty(control, property, node.value)) return;
        } catch (const std::exception& error) {
            Fail(node.line, QStringLiteral("%1: %2").arg(where, QString::fromUtf8(error.what())));
        }
        // Stands outside the try block, so its message, which already holds the property, is not
        // caught and prefixed again.
        Fail(node.line, Msg::UnknownProperty(where));
    }

    // Throws a plain Exception; Assign adds the resource line.
    void WriteProperty(QObject* object, const QMetaProperty& property, const FormNode& node) {
        if (!property.isWritable()) throw Exception(Msg::ReadOnlyProperty);
        if (property.metaType().flags() & QMetaType::PointerToQObject) {
            if (node.value.kind != PropertyValue::Kind::Identifier) InvalidValue(node.value);
            // Only the name is kept for now, as its component may not exist yet. If a property is
            // assigned twice, both entries are written in order and the later one stands.
            references_.push_back({object, property, node.value.text, node.line});
            return;
        }
        if (!property.write(object, PropertyVariant(property, node.value)))
            InvalidValue(node.value);
    }

    void ResolveReferences() {
        for (const Reference& reference : references_) {
            // Only components of the resource can be named; Qt's and the toolkit's own objects
            // carry reserved names and are never found.
            QObject* target = !names_.contains(reference.target) ? nullptr
                              : root_->objectName() == reference.target
                                  ? root_
                                  : root_->findChild<QObject*>(reference.target);
            // This is null when Qt has no meta object for the pointer type; the class check is
            // then skipped and only the write itself can refuse the target.
            const QMetaObject* wanted = reference.property.metaType().metaObject();
            const QString where =
                Msg::PropertyOf(QLatin1String(reference.property.name()), Label(reference.object));
            if (target == nullptr)
                Fail(reference.line, Msg::NoComponentNamed(where, reference.target));
            if (wanted != nullptr && !target->metaObject()->inherits(wanted))
                Fail(reference.line,
                     Msg::ComponentOfOtherClass(where, Label(target), wanted->className()));
            bool written = false;
            try {
                // QVariant copies its content from the address it is given, hence &target: the
                // variant then holds the pointer under the property's own type.
                written = reference.property.write(
                    reference.object, QVariant(reference.property.metaType(), &target));
            } catch (const std::exception& error) {
                Fail(reference.line,
                     QStringLiteral("%1: %2").arg(where, QString::fromUtf8(error.what())));
            }
            if (!written) Fail(reference.line, Msg::InvalidValueAt(where, reference.target));
        }
    }

    // The table and the source name are held by reference and the window by plain pointer, so all
    // three must outlive the writer.
    const ClassTable& classes_;
    QObject* root_;
    const QString& source_;
    // Holds the window's name and that of each component created so far.
    QSet<QString> names_;
    std::vector<Reference> references_;
};

} // namespace

bool IsReservedComponentName(const QString& name) {
    if (name.startsWith(QLatin1String("qt_"))) return true;
    // The size test guards the read of the third character. "zwArranger" is reserved, while "zw"
    // and "zwei" are free for use.
    return name.size() > 2 && name.startsWith(QLatin1String("zw")) && name[2].isUpper();
}

void WriteForm(const FormNode& form, QObject* root, const ClassTable& classes,
               const QString& source) {
    FormWriter(classes, root, source).Run(form);
}
