#pragma once

#include "FormClasses.h"

// The toolkit's controls for form resources, each function defined at the end of the control's
// own unit. Called from one place, TClassTable::Toolkit(), which also keeps the linker from
// dropping a unit that nothing else of a program refers to.
void RegisterButtonClasses(TClassTable& classes); // TButton, TBitBtn
void RegisterLabelClasses(TClassTable& classes);  // TLabel
void RegisterMemoClasses(TClassTable& classes);   // TMemo
void RegisterDialogClasses(TClassTable& classes); // TOpenDialog, TSaveDialog
