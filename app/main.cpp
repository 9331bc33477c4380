#include <QApplication>
#include <QWidget>

// Placeholder until the real window exists.
int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle("Zeichwandel");
    window.show();
    return app.exec();
}
