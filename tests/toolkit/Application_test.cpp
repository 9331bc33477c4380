/*
 * Runs TApplication against real message boxes, a real event loop and the settings it leaves in
 * Qt. A message box holds up the call that shows it, so a test first queues an AnswerBox step with
 * a DialogUser. That step notes the box in a list and presses OK, and the test compares the list
 * afterwards. Tests that need an application build their own and let it go at the end of the
 * scope, which also clears the global Application pointer.
 */
#include "Application.h"
#include "Exception.h"
#include "Form.h"
#include "MessageBoxSeen.h"
#include "ModalDriver.h"
#include "ProgramIdentity.h"
#include "RunGuarded.h"

#include <QApplication>
#include <QEventLoop>
#include <QFileInfo>
#include <QIcon>
#include <QLocale>
#include <QMessageBox>
#include <QSettings>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>

namespace {

// Adds to the noted box what can only be read while it is open: its parent and its text format.
struct ShownBox : BoxSeen {
    bool modalOverMainWindow = false;
    Qt::TextFormat format = Qt::AutoText;
};

// Notes what the message box shows and presses its OK button.
DialogStep AnswerBox(QList<ShownBox>& seen) {
    // The step runs later, when a box opens, and holds the list by reference, so the list must
    // outlive the DialogUser that has the step.
    return InBox([&seen](QMessageBox* box) {
        // Look fills the base part; the two members declared here keep their defaults until the
        // lines below set them.
        ShownBox shown{Look(box)};
        // Without the null check, a box without a parent would count as lying over the main window
        // when there is none, as both pointers would be null.
        shown.modalOverMainWindow = Application->MainWindow() != nullptr &&
                                    box->parentWidget() == Application->MainWindow();
        shown.format = box->textFormat();
        seen << shown;
        // Pressing comes last, since it closes the box that the lines above read.
        Press(box, "OK");
    });
}

} // namespace

class ApplicationTest : public QObject {
    Q_OBJECT

private slots:
    // The expected texts follow one rule: a stop is added when the last character's code is
    // greater than that of '.', which is 0x2E. Letters, digits, '/' and ':' get one; '!', ')',
    // '-', ',' and the space do not.
    void errorBoxTextEndsWithAFullStop_data() {
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("shown");
        QTest::newRow("empty stays empty") << ""
                                           << "";
        QTest::newRow("letter") << "abc"
                                << "abc.";
        QTest::newRow("umlaut") << "Datei Grüße.txt kann nicht geöffnet werden öä"
                                << "Datei Grüße.txt kann nicht geöffnet werden öä.";
        QTest::newRow("digit") << "Fehler 42"
                               << "Fehler 42.";
        // '/' is 0x2F, the first code above the stop, and '-' further down is 0x2D, the last below
        // it. The two rows pin the limit from both sides.
        QTest::newRow("slash sorts after the stop") << "C:/"
                                                    << "C:/.";
        QTest::newRow("already a stop") << "abc."
                                        << "abc.";
        QTest::newRow("exclamation sorts before") << "x!"
                                                  << "x!";
        QTest::newRow("closing parenthesis") << "(x)"
                                             << "(x)";
        QTest::newRow("hyphen") << "x-"
                                << "x-";
        QTest::newRow("comma") << "x,"
                               << "x,";
        QTest::newRow("trailing space") << "x "
                                        << "x ";
        QTest::newRow("colon sorts after") << "x:"
                                           << "x:.";
    }

    void errorBoxTextEndsWithAFullStop() {
        QFETCH(QString, message);
        QFETCH(QString, shown);
        QCOMPARE(TApplication::ErrorBoxText(message), shown);
    }

    // The form is created first because the first one becomes the main window, which the box must
    // have as its parent.
    void handleExceptionShowsTheErrorBox() {
        TApplication application;
        application.SetTitle("Zeichwandel");
        TForm* form = nullptr;
        application.CreateForm(form);
        QList<ShownBox> seen;
        DialogUser user;
        // Queued before the exception is handled: HandleException returns only once the box has
        // been answered, so a later step would come too late.
        user.Then(AnswerBox(seen));
        application.HandleException(Exception("Datei C:\\Grüße.txt kann nicht geöffnet werden"));
        QCOMPARE(seen.size(), 1);
        QCOMPARE(seen[0].title, QString("Zeichwandel"));
        QCOMPARE(seen[0].text, QString("Datei C:\\Grüße.txt kann nicht geöffnet werden."));
        QCOMPARE(seen[0].icon, QMessageBox::Critical);
        QCOMPARE(seen[0].buttons.size(), 1);
        QVERIFY(seen[0].modalOverMainWindow);

        // Whatever a message holds is shown as it is, never as markup.
        user.Then(AnswerBox(seen));
        application.HandleException(Exception("Datei <i>brief.txt kann nicht geöffnet werden"));
        QCOMPARE(user.Finish(), QString());
        QCOMPARE(seen[1].text, QString("Datei <i>brief.txt kann nicht geöffnet werden."));
        // The text alone would compare equal with automatic format detection too, so the format is
        // checked as well.
        QCOMPARE(seen[1].format, Qt::PlainText);
    }

    // An exception must not pass through Qt's event loop, so RunGuarded has to turn it into a box
    // inside the callback. The chain is first, box, second, box, third; each link is posted after
    // RunGuarded returns, so an escaping exception would break it.
    void guardedCommandsNeverCrossTheEventLoop() {
        TApplication application;
        application.SetTitle("Zeichwandel");
        QList<ShownBox> seen;
        QStringList ran;
        DialogUser user;
        user.Then(AnswerBox(seen)).Then(AnswerBox(seen));
        QEventLoop loop;
        // Each command runs from the event loop, as a click would; the loop carries on after
        // every error box and handles the next event, which each command posts once its box
        // has closed.
        const auto third = [&] {
            // The callbacks are defined last to first, as each holds the next by reference. All of
            // them must live until the loop has ended.
            RunGuarded([&] { ran << "third"; });
            // The 7 proves that the third command ended the loop; a plain quit would return 0.
            loop.exit(7);
        };
        const auto second = [&] {
            RunGuarded([&] {
                ran << "second";
                // An int carries no message, so the box is expected to show the general text
                // "Unbekannter Fehler." instead.
                throw 42;
            });
            QTimer::singleShot(0, third);
        };
        QTimer::singleShot(0, [&] {
            RunGuarded([&] {
                ran << "first";
                throw Exception("Stream-Write-Fehler");
            });
            QTimer::singleShot(0, second);
        });
        QCOMPARE(loop.exec(), 7);
        QCOMPARE(ran, QStringList({"first", "second", "third"}));
        QCOMPARE(user.Finish(), QString());
        QCOMPARE(seen.size(), 2);
        QCOMPARE(seen[0].text, QString("Stream-Write-Fehler."));
        QCOMPARE(seen[1].text, QString("Unbekannter Fehler."));
        QCOMPARE(seen[1].title, QString("Zeichwandel"));
    }

    // Checks what Initialize and SetIdentity leave in Qt's global state. Without a loaded
    // translation, translate returns its English source text, so the German words show that Qt's
    // own catalogue is in place.
    void initializeMakesTheProgramGerman() {
        TApplication application;
        application.Initialize();
        application.SetIdentity({ProgramIdentity::DisplayName, ProgramIdentity::DesktopId,
                                 ProgramIdentity::WindowIcon, ProgramIdentity::FileVersion,
                                 ProgramIdentity::ProductVersion});
        application.SetTitle("Zeichwandel");
        QCOMPARE(QLocale().language(), QLocale::German);
        // Qt's own texts: the standard buttons and the text pane's context menu.
        QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Cancel"), QString("Abbrechen"));
        QCOMPARE(QCoreApplication::translate("QWidgetTextControl", "&Undo"),
                 QString("&Rückgängig"));
        QCOMPARE(QCoreApplication::applicationVersion(), QString(ProgramIdentity::FileVersion));
        // These are dynamic properties set at run time; one that was not set would read as an
        // empty string.
        QCOMPARE(qApp->property("productVersion").toString(),
                 QString(ProgramIdentity::ProductVersion));
        QCOMPARE(qApp->property("language").toString(), QString("de"));
        QCOMPARE(QGuiApplication::applicationDisplayName(), QString(ProgramIdentity::DisplayName));
        QCOMPARE(QGuiApplication::desktopFileName(), QString(ProgramIdentity::DesktopId));
        QCOMPARE(application.Title(), QString("Zeichwandel"));
        const QIcon icon = QApplication::windowIcon();
        QVERIFY(!icon.isNull());
        // An icon may hand out a smaller pixmap than asked for, so the exact size shows that it
        // can fill 32 by 32.
        QCOMPARE(icon.pixmap(32, 32).size(), QSize(32, 32));
    }

    void qtSettingsDoNotOutliveTheProgram() {
        // Read before the application exists, so that it names the user's real folder and not the
        // one used while the program runs.
        const QString userConfig = QStandardPaths::writableLocation(QStandardPaths::ConfigLocation);
        QString settingsFile;
        {
            TApplication application;
            application.Initialize();
            // Declared after the application and so destroyed before it: the settings object
            // writes its last changes before the application cleans up.
            QSettings settings(QSettings::UserScope, QStringLiteral("QtProject"));
            settings.setValue(QStringLiteral("FileDialog/history"), QStringList{"/tmp"});
            // Settings are written lazily; without this the file might not exist yet when it is
            // looked for below.
            settings.sync();
            settingsFile = settings.fileName();
            QVERIFY(!settingsFile.startsWith(userConfig));
            QVERIFY(QFileInfo::exists(settingsFile));
        }
        QVERIFY(!QFileInfo::exists(settingsFile));
    }

    void closingTheMainWindowEndsRun() {
        // Both pointers live outside the block so that they can be read after the application is
        // gone. CreateForm takes them by reference, and they are null again once the forms are
        // destroyed.
        TForm* main = nullptr;
        TForm* other = nullptr;
        {
            TApplication application;
            application.CreateForm(main);
            application.CreateForm(other);
            QCOMPARE(application.MainWindow(), main);
            // Closing the main window ends the program even while another window is open.
            QTimer::singleShot(0, [&] {
                other->show();
                // The inner timer lets the loop take another turn, so that the other window is
                // open before the main one closes.
                QTimer::singleShot(0, [&] {
                    QVERIFY(other->isVisible());
                    main->close();
                });
            });
            QCOMPARE(application.Run(), 0);
        }
        // The application owned its windows and took them along.
        QCOMPARE(main, nullptr);
        QCOMPARE(other, nullptr);
        QCOMPARE(Application, nullptr);
    }
};

// The moc file is included below because a class with Q_OBJECT is defined in a source file.
QTEST_MAIN(ApplicationTest)
#include "Application_test.moc"
