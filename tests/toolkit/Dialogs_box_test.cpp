// The question box, and the dialogs over the main window: how the box looks and is answered,
// whose window the dialogs and the box belong to, and a dialog that leaves the screen before
// the command it asked for runs.

#include "Application.h"
#include "Dialogs.h"
#include "DialogsFixture.h"
#include "FileDialogDriver.h"
#include "MessageBoxSeen.h"
#include "ModalDriver.h"

#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QMessageBox>
#include <QScreen>
#include <QtTest>

using namespace dialogs_fixture;

class DialogsBoxTest : public QObject, DialogFolders {
    Q_OBJECT

private slots:
    void initTestCase() { MakeNamedFiles(); }

    void askLooksRight() {
        BoxSeen seen;
        QString defaultText, escapeText;
        QPoint offCentre(-1, -1);
        DialogUser user;
        user.Then(InBox([&](QMessageBox* box) {
            seen = Look(box);
            defaultText = box->defaultButton() ? box->defaultButton()->text() : QString();
            escapeText = box->escapeButton() ? box->escapeButton()->text() : QString();
            offCentre = box->frameGeometry().center() - box->screen()->availableGeometry().center();
            Press(box, "Escape");
        }));
        QVERIFY(!AskYesNoWarning("Warnung", "Soll sie überschrieben werden?"));
        QCOMPARE(user.Finish(), QString());
        QCOMPARE(seen.icon, QMessageBox::Warning);
        QCOMPARE(seen.title, "Warnung");
        QCOMPARE(seen.text, "Soll sie überschrieben werden?");
        QCOMPARE(seen.buttons, (QStringList{"&Ja", "&Nein"}));
        QCOMPARE(defaultText, "&Ja");
        QCOMPARE(escapeText, "&Nein");
        QVERIFY2(offCentre.manhattanLength() <= 2,
                 qPrintable(
                     QStringLiteral("off centre by %1,%2").arg(offCentre.x()).arg(offCentre.y())));
    }

    // With an application object both dialogs and the box sit on its main window; the box is
    // still centred on the screen, not over a main window off in a corner.
    void belongToMainWindow() {
        TApplication application;
        QWidget* main = nullptr;
        application.CreateForm(main);
        main->setGeometry(0, 0, 200, 150);
        main->show();
        QVERIFY(QTest::qWaitForWindowExposed(main));

        TOpenDialog open;
        QWidget* dialogParent = nullptr;
        DialogUser user;
        user.Then(Cancel([&](QFileDialog* shown) { dialogParent = shown->parentWidget(); }));
        QVERIFY(!open.Execute());
        QCOMPARE(dialogParent, main);

        QWidget* boxParent = nullptr;
        QPoint offCentre(-1, -1);
        user.Then(InBox([&](QMessageBox* box) {
            boxParent = box->parentWidget();
            offCentre = box->frameGeometry().center() - box->screen()->availableGeometry().center();
            Press(box, "Escape");
        }));
        QVERIFY(!AskYesNoWarning("Warnung", "Text"));
        QCOMPARE(user.Finish(), QString());
        QCOMPARE(boxParent, main);
        QVERIFY2(offCentre.manhattanLength() <= 2,
                 qPrintable(
                     QStringLiteral("off centre by %1,%2").arg(offCentre.x()).arg(offCentre.y())));
    }

    // After OK, the command the dialog asked for may take a while: the dialog is gone and the
    // main window under it painted anew before Execute returns, not once the command is done.
    void answeredDialogLeavesTheScreenFirst_data() {
        QTest::addColumn<QString>("dialog");
        QTest::newRow("open") << "open";
        QTest::newRow("save") << "save";
        QTest::newRow("question answered Ja") << "ask";
    }

    void answeredDialogLeavesTheScreenFirst() {
        QFETCH(QString, dialog);
        TApplication application;
        QWidget* main = nullptr;
        application.CreateForm(main);
        main->setGeometry(0, 0, 300, 200);
        main->show();
        QVERIFY(QTest::qWaitForWindowExposed(main));
        // Paints of the main window once the dialog has been up and is gone again, while the
        // command still has it. Paints left over from showing the window come before the dialog
        // exists, or while it is up, and are not counted.
        struct CleanPaints : QObject {
            int count = 0;
            bool eventFilter(QObject* watched, QEvent* event) override {
                if (event->type() == QEvent::Paint) {
                    bool dialogMade = false, dialogUp = false;
                    for (QWidget* window : QApplication::topLevelWidgets())
                        if (qobject_cast<QDialog*>(window) != nullptr) {
                            dialogMade = true;
                            dialogUp = dialogUp || window->isVisible();
                        }
                    if (dialogMade && !dialogUp) ++count;
                }
                return QObject::eventFilter(watched, event);
            }
        } paints;
        main->installEventFilter(&paints);

        DialogUser user;
        bool answered = false;
        if (dialog == "ask") {
            user.Then(Answer("Enter"));
            answered = AskYesNoWarning("Warnung", "Überschreiben?");
        } else {
            TOpenDialog open;
            TSaveDialog save;
            TFileDialog& chosen = dialog == "open" ? static_cast<TFileDialog&>(open) : save;
            Configure(chosen);
            chosen.SetFileName(At("brief.txt"));
            user.Then(InFileDialog([](QFileDialog* shown) { Confirm(shown); }));
            answered = chosen.Execute();
        }
        const int paintedBeforeReturn = paints.count;
        QCOMPARE(user.Finish(), QString());
        QVERIFY(answered);
        QVERIFY(paintedBeforeReturn >= 1);
        main->removeEventFilter(&paints);
    }

    void askAnswers_data() {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<bool>("yes");
        QTest::newRow("Enter takes the default") << "Enter" << true;
        QTest::newRow("click Ja") << "click &Ja" << true;
        QTest::newRow("Alt+J") << "Alt+J" << true;
        QTest::newRow("J key") << "J" << true;
        QTest::newRow("click Nein") << "click &Nein" << false;
        QTest::newRow("Alt+N") << "Alt+N" << false;
        QTest::newRow("Escape") << "Escape" << false;
        QTest::newRow("close box") << "close" << false;
    }

    void askAnswers() {
        QFETCH(QString, answer);
        QFETCH(bool, yes);
        DialogUser user;
        user.Then(Answer(answer));
        QCOMPARE(AskYesNoWarning("Warnung", "Überschreiben?"), yes);
        // Also tells a box that stayed open after the answer.
        QCOMPARE(user.Finish(), QString());
    }
};

QTEST_MAIN(DialogsBoxTest)
#include "Dialogs_box_test.moc"
