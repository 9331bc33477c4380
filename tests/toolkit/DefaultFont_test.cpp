// The font of message boxes, file dialogs and tool tips on a system whose fontconfig answers
// "sans-serif" with a monospace face, as one with only the program's dependencies does: the
// program replaces it with the window's Liberation Sans, and leaves a proportional desktop font
// alone. The system is simulated by a fontconfig file of the test's own, given before Qt starts.
#include "Application.h"
#include "DefaultFont.h"

#include <QApplication>
#include <QFile>
#include <QFontInfo>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTest>
#include <QToolTip>

class DefaultFontTest : public QObject {
    Q_OBJECT

private slots:
    void MonospaceSansSerifGivesWayToLiberationSans() {
        QVERIFY2(QFontInfo(QApplication::font()).fixedPitch(),
                 "the test's fontconfig file should make the default font monospace");
        TApplication application;
        application.Initialize();
        const QFontInfo chosen(QApplication::font());
        QCOMPARE(chosen.family(), QStringLiteral("Liberation Sans"));
        QVERIFY(!chosen.fixedPitch());
        QCOMPARE(QApplication::font().pixelSize(), 11);
        QMessageBox box(QMessageBox::Critical, QStringLiteral("Fehler"), QStringLiteral("Text"));
        QCOMPARE(QFontInfo(box.font()).family(), QStringLiteral("Liberation Sans"));
        QCOMPARE(QFontInfo(QToolTip::font()).family(), QStringLiteral("Liberation Sans"));
    }

    void ProportionalDesktopFontStays() {
        const QFont desktop(QStringLiteral("Liberation Serif"), 10);
        QApplication::setFont(desktop);
        KeepDefaultFontProportional();
        QCOMPARE(QApplication::font(), desktop);
        QCOMPARE(QFontInfo(QApplication::font()).family(), QStringLiteral("Liberation Serif"));
    }
};

int main(int argc, char** argv) {
    // Only the Liberation fonts, and every sans-serif name answered with the monospace one.
    const QTemporaryDir scratch;
    const QString config = scratch.filePath(QStringLiteral("fonts.conf"));
    QFile file(config);
    if (!scratch.isValid() || !file.open(QIODevice::WriteOnly)) return 1;
    file.write(R"(<?xml version="1.0"?>
<!DOCTYPE fontconfig SYSTEM "urn:fontconfig:fonts.dtd">
<fontconfig>
  <dir>/usr/share/fonts/truetype/liberation</dir>
  <cachedir>)" +
               QFile::encodeName(scratch.filePath(QStringLiteral("cache"))) +
               R"(</cachedir>
  <alias binding="strong"><family>sans-serif</family><prefer><family>Liberation Mono</family></prefer></alias>
  <alias binding="strong"><family>Sans Serif</family><prefer><family>Liberation Mono</family></prefer></alias>
  <alias binding="strong"><family>sans</family><prefer><family>Liberation Mono</family></prefer></alias>
</fontconfig>
)");
    file.close();
    qputenv("FONTCONFIG_FILE", QFile::encodeName(config));
    QApplication app(argc, argv);
    DefaultFontTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "DefaultFont_test.moc"
