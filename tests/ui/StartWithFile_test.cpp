// A file named at start is read once the main window is on the screen, empty: the user looks at
// the window, not at nothing, while it is read.

#include "FirstPaint.h"
#include "MainWindowFixture.h"
#include "RunGuarded.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <string>

namespace {

// Paints a widget receives, and how many of them came while the pane was still empty.
class PaintLog : public QObject {
public:
    PaintLog(QWidget* watched, TMemo* pane) : pane_(pane) { watched->installEventFilter(this); }
    int paints = 0;
    int emptyPanePaints = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            ++paints;
            if (pane_->TextView().empty()) ++emptyPanePaints;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    TMemo* pane_;
};

// The plain objects among the window's children: the watch that holds the work back is one of
// them for as long as it can still run the work.
int PlainChildren(const QObject& window) {
    int plain = 0;
    for (const QObject* child : window.children())
        if (child->metaObject() == &QObject::staticMetaObject) ++plain;
    return plain;
}

} // namespace

class StartWithFileTest : public QObject, MainWindowFixture {
    Q_OBJECT

private slots:
    void initTestCase() { StartApplication(); }
    void cleanupTestCase() { EndApplication(); }
    void cleanup() { CloseWindow(); }

    // As the program starts with a file: the window and its pane are painted, empty, before the
    // file is read; then the pane shows its text. Later paints do not read it again.
    void paintsThenLoads() {
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        const QString path = folder.filePath("brief.txt");
        const std::string bytes = "Gr\x81\xe1"
                                  "e\r\n";
        {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(bytes.data(), static_cast<qint64>(bytes.size()));
        }

        form_ = new TForm1;
        const PaintLog window(form_, form_->Memo1);
        const PaintLog pane(form_->Memo1->viewport(), form_->Memo1);
        int loads = 0;
        int windowPaintsBeforeLoad = -1;
        int emptyPanePaintsBeforeLoad = -1;
        TForm1* form = form_;
        const int withoutWatch = PlainChildren(*form_);
        AfterFirstPaint(*form_, [&, form] {
            ++loads;
            windowPaintsBeforeLoad = window.paints;
            emptyPanePaintsBeforeLoad = pane.emptyPanePaints;
            RunGuarded([&] { form->LoadFile(path); });
        });
        form_->Show();
        QTRY_COMPARE(loads, 1);
        QVERIFY(windowPaintsBeforeLoad >= 1);
        QVERIFY(emptyPanePaintsBeforeLoad >= 1);
        QCOMPARE(std::string(form_->Memo1->TextView()), bytes);
        // The text is shown.
        QTRY_VERIFY(pane.paints > pane.emptyPanePaints);

        // The watch goes once the work has run, and a paint after that finds nothing to run.
        QTRY_COMPARE(PlainChildren(*form_), withoutWatch);
        form_->repaint();
        QCoreApplication::sendPostedEvents();
        QCOMPARE(loads, 1);
    }

    // A window that is never painted (started minimized, say) still gets its file.
    void unpaintedWindowLoadsAllTheSame() {
        form_ = new TForm1;
        int loads = 0;
        const int withoutWatch = PlainChildren(*form_);
        AfterFirstPaint(*form_, [&loads] { ++loads; });
        QCOMPARE(PlainChildren(*form_), withoutWatch + 1);
        QTRY_COMPARE_WITH_TIMEOUT(loads, 1, 60000);
        // Once the watch is gone, nothing is left to run the work a second time.
        QTRY_COMPARE(PlainChildren(*form_), withoutWatch);
        QCOMPARE(loads, 1);
    }
};

QTEST_MAIN(StartWithFileTest)
#include "StartWithFile_test.moc"
