#pragma once

#include "FormClasses.h"

// The class table of the toolkit's own controls: TButton, TBitBtn, TLabel, TMemo, TOpenDialog,
// TSaveDialog.
ClassTable ToolkitClasses();

// The toolkit's controls for form resources, each function defined at the end of the control's
// own unit. Called from one place, ToolkitClasses(), which also keeps the linker from dropping a
// unit that nothing else of a program refers to.
void RegisterButtonClasses(ClassTable& classes); // TButton, TBitBtn
void RegisterLabelClasses(ClassTable& classes);  // TLabel
void RegisterMemoClasses(ClassTable& classes);   // TMemo
void RegisterDialogClasses(ClassTable& classes); // TOpenDialog, TSaveDialog
