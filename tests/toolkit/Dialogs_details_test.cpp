// The file dialog's detail view: sizes and dates written the German way whatever the locale,
// columns that show them uncut, and sorting and picking on the re-written columns.

#include "Application.h"
#include "Dialogs.h"
#include "DialogsFixture.h"
#include "FileDialogDriver.h"
#include "ModalDriver.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QProcess>
#include <QStyle>
#include <QTreeView>
#include <QtTest>

using namespace dialogs_fixture;

namespace {

// Column numbers of the dialog's detail view.
enum { NameColumn = 0, SizeColumn = 1, TypeColumn = 2, DateColumn = 3 };

QTreeView* DetailView(QFileDialog* dialog) {
    return dialog->findChild<QTreeView*>("treeView");
}

// The row of `name` in the detail view, or an invalid index while the folder is still read.
QModelIndex RowOf(QTreeView* view, const QString& name) {
    const QModelIndex root = view->rootIndex();
    for (int row = 0; row < view->model()->rowCount(root); ++row) {
        const QModelIndex item = view->model()->index(row, NameColumn, root);
        if (item.data().toString() == name) return item;
    }
    return {};
}

QString Cell(QTreeView* view, const QString& name, int column) {
    const QModelIndex row = RowOf(view, name);
    return row.isValid() ? row.siblingAtColumn(column).data().toString() : QString();
}

// The files (not folders) of the detail view, in the order it shows them.
QStringList FilesInViewOrder(QTreeView* view) {
    QStringList names;
    const QModelIndex root = view->rootIndex();
    for (int row = 0; row < view->model()->rowCount(root); ++row) {
        const QModelIndex item = view->model()->index(row, NameColumn, root);
        if (!QFileInfo(item.data(QFileSystemModel::FilePathRole).toString()).isDir())
            names << item.data().toString();
    }
    return names;
}

// Whether the section of `column` shows its header text and `text` in a cell uncut, with the
// margins the style draws on either side.
bool FitsColumn(QTreeView* view, int column, const QString& text) {
    QHeaderView* header = view->header();
    const QString title = header->model()->headerData(column, Qt::Horizontal).toString();
    const int headerMargin = view->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
    const int cellMargin =
        view->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 1;
    const int section = header->sectionSize(column);
    return header->fontMetrics().horizontalAdvance(title) + 2 * headerMargin <= section &&
           view->fontMetrics().horizontalAdvance(text) + 2 * cellMargin <= section;
}

} // namespace

class DialogsDetailsTest : public QObject, DialogFolders {
    Q_OBJECT

private slots:
    void initTestCase() { MakeDetailFiles(); }

    // Sizes and dates are written the program's (German) way whatever the system's locale, and
    // the size, type and date columns show their German headers and entries uncut. Run here
    // in the test's own locale and again below in others.
    void germanSizesAndDates() {
        TApplication application;
        application.Initialize();
        TOpenDialog dialog;
        Configure(dialog);
        dialog.SetFileName(details_.filePath("brief.txt"));
        struct Expected {
            QString name, size, date;
        };
        const QList<Expected> expected{{"alt.txt", "1,91 MiB", "01.02.99 08:05"},
                                       {"brief.txt", "7,10 KiB", "24.12.26 13:07"},
                                       {"kurz.txt", "10 Bytes", "30.06.05 23:59"}};
        QString folderSize = "unread";
        DialogUser user;
        user.Then(Cancel([&](QFileDialog* shown) {
            QTreeView* view = DetailView(shown);
            QVERIFY(view->isVisible());
            for (const Expected& file : expected) {
                QTRY_COMPARE(Cell(view, file.name, SizeColumn), file.size);
                QCOMPARE(Cell(view, file.name, DateColumn), file.date);
            }
            QTRY_VERIFY(!Cell(view, "ordner", TypeColumn).isEmpty());
            // No column hides behind the horizontal scroll bar.
            QTRY_VERIFY(view->header()->length() <= view->viewport()->width());
            folderSize = Cell(view, "ordner", SizeColumn);
            for (const char* name : {"ordner", "brief.txt", "alt.txt"})
                for (int column : {SizeColumn, TypeColumn, DateColumn}) {
                    const QString text = Cell(view, name, column);
                    QTRY_VERIFY2(FitsColumn(view, column, text),
                                 qPrintable(QStringLiteral("column %1 cuts \"%2\" (%3 pixels)")
                                                .arg(column)
                                                .arg(text)
                                                .arg(view->header()->sectionSize(column))));
                }
        }));
        QVERIFY(!dialog.Execute());
        QCOMPARE(user.Finish(), QString());
        QCOMPARE(folderSize, "");
        QLocale::setDefault(QLocale::system());
    }

    void germanWhateverTheLocale_data() {
        QTest::addColumn<QString>("variable");
        QTest::addColumn<QString>("value");
        QTest::newRow("LANG=C") << "LANG"
                                << "C";
        QTest::newRow("LANG=en_US.UTF-8") << "LANG"
                                          << "en_US.UTF-8";
        QTest::newRow("LC_ALL=fr_FR.UTF-8") << "LC_ALL"
                                            << "fr_FR.UTF-8";
    }

    // Qt takes the system's locale from the environment once, at start, so each locale needs a
    // process of its own: this test program again, running only germanSizesAndDates.
    void germanWhateverTheLocale() {
        QFETCH(QString, variable);
        QFETCH(QString, value);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (const char* name : {"LC_ALL", "LC_NUMERIC", "LC_TIME", "LC_MESSAGES", "LANG"})
            environment.remove(name);
        environment.insert(variable, value);
        QProcess child;
        child.setProcessEnvironment(environment);
        child.setProcessChannelMode(QProcess::MergedChannels);
        child.start(QCoreApplication::applicationFilePath(),
                    {"-platform", QGuiApplication::platformName(), "germanSizesAndDates"});
        QVERIFY(child.waitForFinished(120'000));
        QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0,
                 child.readAll().constData());
    }

    // Sorting by size or date and picking a file in the detail view still work on the
    // re-written columns.
    void sortAndPickInDetailView() {
        TOpenDialog dialog;
        Configure(dialog);
        dialog.SetFileName(details_.filePath("kurz.txt"));
        DialogUser user;
        user.Then(InFileDialog([&](QFileDialog* shown) {
            QTreeView* view = DetailView(shown);
            QTRY_COMPARE(FilesInViewOrder(view), (QStringList{"alt.txt", "brief.txt", "kurz.txt"}));
            QHeaderView* header = view->header();
            const auto clickHeader = [header](int column) {
                QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                                  QPoint(header->sectionViewportPosition(column) +
                                             header->sectionSize(column) / 2,
                                         header->height() / 2));
            };
            clickHeader(SizeColumn);
            QTRY_COMPARE(FilesInViewOrder(view), (QStringList{"kurz.txt", "brief.txt", "alt.txt"}));
            clickHeader(DateColumn);
            QTRY_COMPARE(FilesInViewOrder(view), (QStringList{"alt.txt", "kurz.txt", "brief.txt"}));

            QTest::mouseClick(view->viewport(), Qt::LeftButton, {},
                              view->visualRect(RowOf(view, "brief.txt")).center());
            QTRY_COMPARE(NameEdit(shown)->text(), "brief.txt");
            Confirm(shown);
        }));
        QVERIFY(dialog.Execute());
        QCOMPARE(user.Finish(), QString());
        QCOMPARE(dialog.FileName(), details_.filePath("brief.txt"));
    }
};

QTEST_MAIN(DialogsDetailsTest)
#include "Dialogs_details_test.moc"
