/*
 * Stores and finds component factories by exact, case-sensitive class name; registering a name
 * again replaces its factory.
 */
#include "FormClasses.h"

#include <utility>

void ClassTable::Register(const QString& className, Factory factory) {
    factories_[className] = std::move(factory);
}

const ClassTable::Factory* ClassTable::Find(const QString& className) const {
    const auto found = factories_.find(className);
    return found != factories_.end() ? &found->second : nullptr;
}
