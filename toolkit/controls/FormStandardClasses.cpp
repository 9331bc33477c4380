#include "FormStandardClasses.h"

TClassTable TClassTable::Toolkit() {
    TClassTable classes;
    RegisterButtonClasses(classes);
    RegisterLabelClasses(classes);
    RegisterMemoClasses(classes);
    RegisterDialogClasses(classes);
    return classes;
}
