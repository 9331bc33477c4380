#include "Application.h"
#include "DosToWin.h"

#include <exception>

int main(int argc, char** argv) {
    TApplication application(argc, argv);
    try {
        Application->Initialize();
        Application->SetTitle(QStringLiteral("Zeichwandel"));
        Application->CreateForm(Form1);
    } catch (const std::exception& error) {
        // A window that cannot be built is reported like any other error; then there is
        // nothing to run.
        Application->HandleException(error);
        return 1;
    }
    return Application->Run();
}
