#include "FirstPaint.h"

#include "ScreenSync.h"

#include <QBasicTimer>
#include <QEvent>
#include <QTimerEvent>

namespace {

// How long a window that is not painted holds the work back.
constexpr int UnpaintedWaitMilliseconds = 2000;

// Watches the window for its first paint; lives as the window's child until the work has run.
class FirstPaintWatch : public QObject {
public:
    FirstPaintWatch(QWidget& window, std::function<void()> work)
        : QObject(&window), window_(window), work_(std::move(work)) {
        window.installEventFilter(this);
        fallback_.start(UnpaintedWaitMilliseconds, this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // The window paints first, its controls within the same pass, and the picture goes to
        // the screen once the pass is done: the work is queued behind it.
        if (watched == &window_ && event->type() == QEvent::Paint && !queued_) {
            queued_ = true;
            QMetaObject::invokeMethod(
                this, [this] { Run(); }, Qt::QueuedConnection);
        }
        return QObject::eventFilter(watched, event);
    }

    void timerEvent(QTimerEvent* event) override {
        if (event->timerId() == fallback_.timerId())
            Run();
        else
            QObject::timerEvent(event);
    }

private:
    void Run() {
        if (ran_) return;
        ran_ = true;
        fallback_.stop();
        window_.removeEventFilter(this);
        deleteLater();
        // The painted window reaches the screen before the work holds the program up.
        WaitForWindowSystem();
        work_();
    }

    QWidget& window_;
    std::function<void()> work_;
    QBasicTimer fallback_;
    bool queued_ = false;
    bool ran_ = false;
};

} // namespace

void AfterFirstPaint(QWidget& window, std::function<void()> work) {
    new FirstPaintWatch(window, std::move(work));
}
