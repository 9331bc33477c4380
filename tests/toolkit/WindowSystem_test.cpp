/*
 * Checks how the program picks a window system at start and how it looks for Qt's Wayland plugin.
 * The choice is tested as a table: command line words, a hand-filled WindowSystemEnvironment and a
 * plugin flag go in, and one WindowSystemChoice comes out, so neither the real session nor the
 * installed plugins affect it. The plugin search is tested in steps: first the ordered list of
 * folders, then the recognition of a plugin file in such folders, and last the combined check. The
 * tests that need files put them into the folder that TestFolder prepares before the test and
 * tidies afterwards.
 */
#include "WindowSystem.h"

#include "ParsedCommandLine.h"
#include "TestFolder.h"

#include <QDir>
#include <QFile>
#include <QStringList>
#include <QTest>

#include <string>
#include <vector>

// Lets the enum be a column type of the test table, stored by addColumn and taken out again by
// QFETCH. The macro specializes a Qt template, so it has to stay at global scope, outside the
// unnamed namespace below.
Q_DECLARE_METATYPE(WindowSystemChoice)

namespace {

// Builds the std::string lists that the plugin functions take and return, so that QCOMPARE gets
// the same type on both sides. The order is kept, which the folder order test relies on.
std::vector<std::string> Strings(const QStringList& list) {
    std::vector<std::string> strings;
    for (const QString& entry : list)
        strings.push_back(entry.toStdString());
    return strings;
}

} // namespace

class WindowSystemTest : public QObject, private TestFolder {
    Q_OBJECT

private slots:
    // Qt Test runs init and cleanup around each row of a table too, not just once per test
    // function.
    void init() { MakeTestFolder(); }
    void cleanup() { TidyTestFolder(); }

    // The values of a row must follow the order and types of the columns: after the words come
    // four strings (display, wayland, session, platform), then the plugin flag and the expected
    // choice. The flag is false in many rows that expect AsQtChooses, to show that a missing
    // plugin does not matter there.
    void startsWhereQtCanFindAWindowSystem_data() {
        QTest::addColumn<QStringList>("words");
        QTest::addColumn<QString>("display");
        QTest::addColumn<QString>("wayland");
        QTest::addColumn<QString>("session");
        QTest::addColumn<QString>("platform"); // QT_QPA_PLATFORM
        QTest::addColumn<bool>("plugin");      // Qt's Wayland plugin is installed
        QTest::addColumn<WindowSystemChoice>("expected");
        using L = QStringList;
        const auto qt = WindowSystemChoice::AsQtChooses;
        const auto x11 = WindowSystemChoice::X11InsteadOfWayland;
        const auto missing = WindowSystemChoice::WaylandPluginMissing;
        const auto none = WindowSystemChoice::NoDisplay;
        // An installed plugin alone does not count as a display.
        QTest::newRow("nothing at all") << L{} << ""
                                        << ""
                                        << ""
                                        << "" << true << none;
        // A session type other than a graphical one gives NoDisplay, and the missing plugin is not
        // blamed for it.
        QTest::newRow("a text console") << L{} << ""
                                        << ""
                                        << "tty"
                                        << "" << false << none;
        QTest::newRow("X11") << L{} << ":0"
                             << ""
                             << ""
                             << "" << false << qt;
        // The option stands in for the display variable, which is empty here.
        QTest::newRow("-display") << L{"-display", ":3"} << ""
                                  << ""
                                  << ""
                                  << "" << false << qt;
        QTest::newRow("X11 session") << L{} << ":0"
                                     << ""
                                     << "x11"
                                     << "" << false << qt;
        QTest::newRow("Wayland") << L{} << ""
                                 << "wayland-0"
                                 << ""
                                 << "" << true << qt;
        // The session type is enough to expect Wayland, even with no Wayland display named.
        QTest::newRow("Wayland session") << L{} << ""
                                         << ""
                                         << "wayland"
                                         << "" << true << qt;
        QTest::newRow("Wayland and XWayland") << L{} << ":0"
                                              << "wayland-0"
                                              << "wayland"
                                              << "" << true << qt;
        // Without the plugin: X11 where it is there, else the package is named.
        QTest::newRow("Wayland, no plugin") << L{} << ""
                                            << "wayland-0"
                                            << ""
                                            << "" << false << missing;
        QTest::newRow("Wayland session, no plugin") << L{} << ""
                                                    << ""
                                                    << "wayland"
                                                    << "" << false << missing;
        QTest::newRow("XWayland, no plugin") << L{} << ":0"
                                             << "wayland-0"
                                             << "wayland"
                                             << "" << false << x11;
        // Differs from the "X11 session" row just in the session type: "wayland" instead of "x11"
        // turns AsQtChooses into X11InsteadOfWayland.
        QTest::newRow("XWayland by session type, no plugin") << L{} << ":0"
                                                             << ""
                                                             << "wayland"
                                                             << "" << false << x11;
        // The X11 display comes from the option alone, and still it is a way out, so the result is
        // not WaylandPluginMissing.
        QTest::newRow("-display on Wayland, no plugin") << L{"-display", ":1"} << ""
                                                        << "wayland-0"
                                                        << ""
                                                        << "" << false << x11;
        // A platform chosen on purpose is kept; only Wayland alone without its plugin is named.
        QTest::newRow("QT_QPA_PLATFORM") << L{} << ""
                                         << ""
                                         << ""
                                         << "offscreen" << false << qt;
        // A chosen platform also lifts the need for a display: all four variables are empty, yet
        // the result is not NoDisplay.
        QTest::newRow("-platform") << L{"-platform", "vnc"} << ""
                                   << ""
                                   << ""
                                   << "" << false << qt;
        // Same surroundings as the "XWayland, no plugin" row; the explicit xcb turns
        // X11InsteadOfWayland into AsQtChooses.
        QTest::newRow("QT_QPA_PLATFORM=xcb on Wayland, no plugin") << L{} << ":0"
                                                                   << "wayland-0"
                                                                   << "wayland"
                                                                   << "xcb" << false << qt;
        // X11 is there on ":0", but it does not replace a Wayland that was asked for by name.
        QTest::newRow("QT_QPA_PLATFORM=wayland, no plugin") << L{} << ":0"
                                                            << "wayland-0"
                                                            << "wayland"
                                                            << "wayland" << false << missing;
        QTest::newRow("QT_QPA_PLATFORM=wayland with its plugin") << L{} << ""
                                                                 << ""
                                                                 << ""
                                                                 << "wayland" << true << qt;
        // The variable may list several platforms separated by semicolons. With xcb as a second
        // entry, Wayland is not the sole choice, so the missing plugin is not reported.
        QTest::newRow("Wayland or X11 chosen, no plugin") << L{} << ":0"
                                                          << "wayland-0"
                                                          << ""
                                                          << "wayland;xcb" << false << qt;
        // A platform name that starts with "wayland" and goes on with a variant needs the plugin
        // as well.
        QTest::newRow("-platform wayland-egl, no plugin") << L{"-platform", "wayland-egl"} << ""
                                                          << "wayland-0"
                                                          << ""
                                                          << "" << false << missing;
        // With the variable alone this would be WaylandPluginMissing, as in the
        // QT_QPA_PLATFORM=wayland row above.
        QTest::newRow("-platform xcb wins over QT_QPA_PLATFORM, no plugin")
            << L{"-platform", "xcb"} << ":0"
            << "wayland-0"
            << ""
            << "wayland" << false << qt;
    }

    void startsWhereQtCanFindAWindowSystem() {
        QFETCH(QStringList, words);
        QFETCH(QString, display);
        QFETCH(QString, wayland);
        QFETCH(QString, session);
        QFETCH(QString, platform);
        QFETCH(bool, plugin);
        QFETCH(WindowSystemChoice, expected);
        WindowSystemEnvironment environment;
        environment.Display = display.toStdString();
        environment.WaylandDisplay = wayland.toStdString();
        environment.SessionType = session.toStdString();
        environment.QpaPlatform = platform.toStdString();
        QCOMPARE(ChooseWindowSystem(ParseWords(words), environment, plugin), expected);
    }

    // PlatformPluginPath is used as it stands, while the other folders get "/platforms" appended.
    // "/a::/b" is split at the colons and its empty middle entry gives no folder; likewise the
    // empty last argument in the second call adds none.
    void searchesThePluginFoldersInQtsOrder() {
        WindowSystemEnvironment environment;
        environment.PlatformPluginPath = "/env";
        environment.PluginPath = "/a::/b";
        QCOMPARE(
            PlatformPluginFolders(ParseWords({}), environment, "/qt", "/bin"),
            Strings({"/env", "/a/platforms", "/b/platforms", "/qt/platforms", "/bin/platforms"}));
        // The command line's folder takes the place of the variable's.
        QCOMPARE(PlatformPluginFolders(ParseWords({"-platformpluginpath", "/given"}), environment,
                                       "/qt", ""),
                 Strings({"/given", "/a/platforms", "/b/platforms", "/qt/platforms"}));
    }

    void findsTheWaylandPluginByItsFile_data() {
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<QStringList>("folders"); // none of these is a plugin
        QTest::addColumn<bool>("expected");
        using L = QStringList;
        QTest::newRow("empty folder") << L{} << L{} << false;
        QTest::newRow("X11 only") << L{"libqxcb.so", "libqoffscreen.so"} << L{} << false;
        QTest::newRow("generic") << L{"libqxcb.so", "libqwayland-generic.so"} << L{} << true;
        QTest::newRow("EGL") << L{"libqwayland-egl.so"} << L{} << true;
        QTest::newRow("one plugin for all") << L{"libqwayland.so"} << L{} << true;
        QTest::newRow("a folder of that name") << L{} << L{"libqwayland-generic.so"} << false;
        // The name begins like a plugin but does not end in ".so", so a debug symbol file is not
        // taken for the library.
        QTest::newRow("no library") << L{"libqwayland-generic.so.debug"} << L{} << false;
    }

    // The files are created empty, so a match rests on the name and on being a file, not on the
    // content.
    void findsTheWaylandPluginByItsFile() {
        QFETCH(QStringList, files);
        QFETCH(QStringList, folders);
        QFETCH(bool, expected);
        const QString platforms = At(QStringLiteral("platforms"));
        // The folder must exist before the loop below, since opening a QFile for writing creates
        // the file but not its parent folders.
        QVERIFY(QDir().mkpath(platforms));
        for (const QString& name : files) {
            QFile file(platforms + u'/' + name);
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        for (const QString& name : folders)
            QVERIFY(QDir().mkpath(platforms + u'/' + name));
        // Behind a folder that does not exist, as a stale QT_PLUGIN_PATH would name.
        QCOMPARE(HoldsWaylandPlugin(Strings({At(QStringLiteral("gone")), platforms})), expected);
    }

    // The stand-in plugin where QT_QPA_PLATFORM_PLUGIN_PATH points is found by the check the
    // program makes at start.
    void findsAStandInPluginWhereTheVariablePoints() {
        // Lies directly in the test's folder, not in a "platforms" folder below it, because the
        // path given through PlatformPluginPath is searched without that addition.
        QFile file(At(QStringLiteral("libqwayland-generic.so")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        WindowSystemEnvironment environment;
        environment.PlatformPluginPath = dir_.toStdString();
        QVERIFY(WaylandPluginPresent(ParseWords({}), environment));
    }
};

// No application object is created: the tests call plain functions with strings and folders and
// need neither a display nor an event loop.
QTEST_APPLESS_MAIN(WindowSystemTest)
#include "WindowSystem_test.moc"
