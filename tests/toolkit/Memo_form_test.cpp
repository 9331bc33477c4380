// The pane in a form: files dropped on it handed on and never inserted, the properties the form
// reader writes, and Tab and Enter among the form's other controls.

#include "Memo.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMetaProperty>
#include <QMimeData>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <QVBoxLayout>

#include <string>

using namespace std::string_literals;

namespace {

// Drags `data` onto the pane and drops it there, as a drag from another program arrives. True
// when the pane took the drop.
bool DropOn(TMemo& memo, const QMimeData& data,
            Qt::DropActions offered = Qt::CopyAction | Qt::MoveAction | Qt::LinkAction) {
    const QPoint at(5, 5);
    QDragEnterEvent enter(at, offered, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(memo.viewport(), &enter);
    if (!enter.isAccepted()) return false;
    QDropEvent drop(at, offered, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(memo.viewport(), &drop);
    return drop.isAccepted() && drop.dropAction() == Qt::CopyAction;
}

} // namespace

class MemoFormTest : public QObject {
    Q_OBJECT

private slots:
    void init() { QApplication::clipboard()->clear(); }

    // A file manager drags a URL list and the names as text beside it: the pane never takes the
    // names as text, it hands the one local file on or says why it cannot.
    void droppedFileNamesAreHandedOnNeverInserted_data() {
        QTest::addColumn<QStringList>("urls");
        QTest::addColumn<QString>("file");    // handed on, relative to the test folder
        QTest::addColumn<QString>("refusal"); // else the message

        const QString several = QStringLiteral("Es kann nur eine Datei auf einmal geladen werden");
        const QString notLocal = QStringLiteral("Nur lokale Dateien k\u00F6nnen geladen werden");
        const QString folder =
            QStringLiteral("Ein Ordner kann nicht geladen werden, nur eine Datei");
        // The name needs percent-decoding into its UTF-8 path.
        QTest::newRow("one file") << QStringList{"file://@/Gr%C3%BC%C3%9Fe%20an%20alle.txt"}
                                  << "Grüße an alle.txt" << QString();
        QTest::newRow("named host")
            << QStringList{"file://localhost@/brief.txt"} << "brief.txt" << QString();
        QTest::newRow("two files")
            << QStringList{"file://@/brief.txt", "file://@/Gr%C3%BC%C3%9Fe%20an%20alle.txt"}
            << QString() << several;
        QTest::newRow("web address")
            << QStringList{"https://example.org/brief.txt"} << QString() << notLocal;
        // Read as a path here, it would be a different file: /server.example/...
        QTest::newRow("other machine")
            << QStringList{"file://server.example@/brief.txt"} << QString() << notLocal;
        QTest::newRow("folder") << QStringList{"file://@/"} << QString() << folder;
    }

    void droppedFileNamesAreHandedOnNeverInserted() {
        QFETCH(QStringList, urls);
        QFETCH(QString, file);
        QFETCH(QString, refusal);
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        QList<QUrl> list;
        QStringList names;
        for (QString url : urls) {
            list << QUrl(url.replace(u'@', folder.path()));
            names << url;
        }
        QMimeData data;
        data.setUrls(list);
        data.setText(names.join(u'\n')); // as file managers add it

        TMemo memo;
        memo.SetText("bleibt\r\n");
        QSignalSpy dropped(&memo, &TMemo::FileDropped);
        if (!refusal.isEmpty()) QTest::ignoreMessage(QtCriticalMsg, refusal.toUtf8().constData());
        QVERIFY(DropOn(memo, data));
        // The drop ends first; the window hears of the file afterwards.
        QCOMPARE(dropped.count(), 0);
        QCoreApplication::processEvents();
        if (refusal.isEmpty()) {
            QCOMPARE(dropped.count(), 1);
            QCOMPARE(dropped.at(0).at(0).toString(), QDir(folder.path()).filePath(file));
        } else {
            QCOMPARE(dropped.count(), 0);
        }
        QCOMPARE(memo.Text(), "bleibt\r\n"s);
    }

    // Loading only reads the file; accepting a move would make the source delete it.
    void fileDragsAreTakenOnlyAsCopies() {
        TMemo memo;
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(QDir::tempPath() + "/brief.txt")});
        QSignalSpy dropped(&memo, &TMemo::FileDropped);
        QVERIFY(!DropOn(memo, data, Qt::MoveAction));
        QVERIFY(DropOn(memo, data, Qt::MoveAction | Qt::CopyAction));
        QCoreApplication::processEvents();
        QCOMPARE(dropped.count(), 1);
        QCOMPARE(memo.Text(), ""s);
    }

    // The form reader sets these by name, enum values by their identifiers.
    void propertiesAsTheFormReaderWritesThem() {
        TMemo memo;
        QVERIFY(memo.property("WordWrap").toBool());
        QVERIFY(memo.ByteView::WordWrap());
        QVERIFY(memo.property("WantReturns").toBool());

        const QMetaProperty scrollBars =
            memo.metaObject()->property(memo.metaObject()->indexOfProperty("ScrollBars"));
        const QMetaEnum styles = scrollBars.enumerator();
        QVERIFY(scrollBars.write(&memo, styles.keyToValue("ssBoth")));
        QCOMPARE(memo.horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
        QCOMPARE(memo.verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
        QVERIFY(scrollBars.write(&memo, styles.keyToValue("ssVertical")));
        QCOMPARE(memo.horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
        QCOMPARE(memo.verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
        QCOMPARE(memo.ScrollBars(), TMemo::ssVertical);

        QVERIFY(memo.setProperty("WordWrap", false));
        QVERIFY(!memo.ByteView::WordWrap());
    }

    void tabMovesFocusAndEnterFollowsWantReturns() {
        QWidget window;
        auto* layout = new QVBoxLayout(&window);
        auto* memo = new TMemo;
        auto* button = new QPushButton("OK");
        layout->addWidget(memo);
        layout->addWidget(button);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        memo->setFocus();
        QTest::keyClick(memo, Qt::Key_Tab);
        QVERIFY(button->hasFocus());
        QCOMPARE(memo->Text(), ""s);

        memo->setFocus();
        memo->SetWantReturns(false);
        QTest::keyClick(memo, Qt::Key_Return);
        QCOMPARE(memo->Text(), ""s);
        QTest::keyClick(memo, Qt::Key_Return, Qt::ControlModifier);
        QCOMPARE(memo->Text(), "\r\n"s);
        window.close();
    }
};

QTEST_MAIN(MemoFormTest)
#include "Memo_form_test.moc"
