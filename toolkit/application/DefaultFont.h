#pragma once

// The font of everything the program shows outside its designed window (message boxes, file
// dialogs, tool tips): the desktop's own font when it is proportional, otherwise the window's
// Liberation Sans at the designed size. A system with only the program's dependencies installed
// answers fontconfig's "sans-serif" with Liberation Mono, which would put every dialog into a
// typewriter face beside the window. Call once Qt's application object exists.
void KeepDefaultFontProportional();
