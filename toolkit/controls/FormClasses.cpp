#include "FormClasses.h"

#include <utility>

void TClassTable::Register(const QString& className, Factory factory) {
    factories_[className] = std::move(factory);
}

const TClassTable::Factory* TClassTable::Find(const QString& className) const {
    const auto found = factories_.find(className);
    return found != factories_.end() ? &found->second : nullptr;
}
