#pragma once

#include <QObject>
#include <QString>
#include <QWidget>

#include <functional>
#include <map>
#include <type_traits>

// The classes a form resource may name, each with the factory that creates a component of it
// inside its owner (the enclosing control or the window). What a resource may write on a
// component is the class's own: its Q_PROPERTYs, declared with the class, and for controls the
// properties every control has (ControlProperties.h).
//
// The toolkit's own classes come from ToolkitClasses() (FormStandardClasses.h); each control unit
// registers its classes at its end. A window with controls of its own adds them:
//
//     ClassTable classes = ToolkitClasses();
//     RegisterUrlClasses(classes);   // classes.Register<TUrl>("TUrl"), at the end of Url.cpp
//     ReadResource(":/forms/DosToWin.form", classes);
class ClassTable {
public:
    using Factory = std::function<QObject*(QObject* owner)>;

    void Register(const QString& className, Factory factory);

    // T is a QWidget with a constructor T(QWidget* owner), or a non-visual QObject component
    // with a constructor T(QObject* owner).
    template <class T> void Register(const QString& className) {
        Register(className, [](QObject* owner) -> QObject* {
            if constexpr (std::is_base_of_v<QWidget, T>) {
                auto* parent = qobject_cast<QWidget*>(owner);
                return parent != nullptr ? new T(parent) : nullptr;
            } else {
                return new T(owner);
            }
        });
    }

    // Null when the class is not in the table.
    const Factory* Find(const QString& className) const;

private:
    std::map<QString, Factory> factories_;
};
