/*
 * Each call builds a fresh table, which the control units fill in turn.
 */
#include "FormStandardClasses.h"

ClassTable ToolkitClasses() {
    ClassTable classes;
    RegisterButtonClasses(classes);
    RegisterLabelClasses(classes);
    RegisterMemoClasses(classes);
    RegisterDialogClasses(classes);
    return classes;
}
