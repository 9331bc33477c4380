#include "FormWriter.h"

#include "ControlProperties.h"
#include "Exception.h"
#include "FormEvents.h"

#include <QMetaProperty>
#include <QSet>
#include <QWidget>

#include <vector>

namespace {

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
class TFormWriter {
public:
    TFormWriter(const TClassTable& classes, QObject* root, const QString& source)
        : classes_(classes), root_(root), source_(source) {}

    void Run(const TFormNode& window) {
        if (!InheritsClass(root_->metaObject(), window.className))
            Fail(window.classLine,
                 QStringLiteral("das Fenster ist ein %1, kein %2")
                     .arg(QLatin1String(root_->metaObject()->className()), window.className));
        CheckName(window);
        root_->setObjectName(window.name);
        names_.insert(window.name);
        WriteMembers(root_, window);

        ResolveReferences();
        if (auto* control = qobject_cast<QWidget*>(root_)) FinishControlProperties(control);
    }

private:
    // A component property, written once every component exists.
    struct TReference {
        QObject* object;
        QMetaProperty property;
        QString target;
        int line;
    };

    [[noreturn]] void Fail(int line, const QString& what) const { FormError(source_, line, what); }

    void CheckName(const TFormNode& component) const {
        if (IsReservedComponentName(component.name))
            Fail(component.line, QStringLiteral("der Name %1 ist für interne Objekte vorbehalten")
                                     .arg(component.name));
    }

    void WriteMembers(QObject* object, const TFormNode& component) {
        for (const TFormNode& member : component.members) {
            if (member.kind == TFormNode::Kind::Component)
                Create(object, member);
            else
                Assign(object, member);
        }
    }

    void Create(QObject* owner, const TFormNode& node) {
        CheckName(node);
        const TClassTable::Factory* factory = classes_.Find(node.className);
        if (factory == nullptr)
            Fail(node.classLine, QStringLiteral("unbekannte Klasse %1").arg(node.className));
        if (names_.contains(node.name))
            Fail(node.line, QStringLiteral("Komponente %1 gibt es schon").arg(node.name));
        QObject* component = (*factory)(owner);
        if (component == nullptr)
            Fail(node.classLine, QStringLiteral("%1 (%2) kann nicht in %3 liegen")
                                     .arg(node.name, node.className, Label(owner)));
        component->setObjectName(node.name);
        names_.insert(node.name);
        WriteMembers(component, node);
    }

    void Assign(QObject* object, const TFormNode& node) {
        const QString& property = node.name;
        const QString where = QStringLiteral("%1 von %2").arg(property, Label(object));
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
        Fail(node.line, QStringLiteral("unbekannte Eigenschaft %1").arg(where));
    }

    // Throws a plain Exception; Assign adds the resource line.
    void WriteProperty(QObject* object, const QMetaProperty& property, const TFormNode& node) {
        if (!property.isWritable()) throw Exception("die Eigenschaft ist schreibgeschützt");
        if (property.metaType().flags() & QMetaType::PointerToQObject) {
            if (node.value.kind != TPropertyValue::Kind::Identifier) InvalidValue(node.value);
            references_.push_back({object, property, node.value.text, node.line});
            return;
        }
        if (!property.write(object, PropertyVariant(property, node.value)))
            InvalidValue(node.value);
    }

    void ResolveReferences() {
        for (const TReference& reference : references_) {
            // Only components of the resource can be named; Qt's and the toolkit's own objects
            // carry reserved names and are never found.
            QObject* target = !names_.contains(reference.target) ? nullptr
                              : root_->objectName() == reference.target
                                  ? root_
                                  : root_->findChild<QObject*>(reference.target);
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
                written = reference.property.write(
                    reference.object, QVariant(reference.property.metaType(), &target));
            } catch (const std::exception& error) {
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
    const QString& source_;
    QSet<QString> names_;
    std::vector<TReference> references_;
};

} // namespace

bool IsReservedComponentName(const QString& name) {
    if (name.startsWith(QLatin1String("qt_"))) return true;
    return name.size() > 2 && name.startsWith(QLatin1String("zw")) && name[2].isUpper();
}

void WriteForm(const TFormNode& form, QObject* root, const TClassTable& classes,
               const QString& source) {
    TFormWriter(classes, root, source).Run(form);
}
