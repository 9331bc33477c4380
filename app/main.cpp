#include "Application.h"
#include "DosToWin.h"

#include <csignal>
#include <exception>

int main(int argc, char** argv) {
    // Under a file size limit a save that grows past it would otherwise kill the program, and the
    // pane's text with it; ignored, the write fails and the save reports "Stream-Write-Fehler".
    std::signal(SIGXFSZ, SIG_IGN);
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
