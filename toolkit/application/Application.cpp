#include "Application.h"

#include "DefaultFont.h"
#include "ErrorBox.h"
#include "Form.h"
#include "ImageFile.h"
#include "Messages.h"
#include "RunGuarded.h"
#include "WorkerThreads.h"

#include <QApplication>
#include <QIcon>
#include <QLibraryInfo>
#include <QLocale>
#include <QPixmap>
#include <QSettings>

#include <cstdio>
#include <cstdlib>

TApplication* Application = nullptr;

namespace {

// The designed pixel sizes are meant for 96 dpi; fractional scale factors (1.25, 1.5) must be
// kept as they are, so the window and its controls grow in proportion instead of by whole steps.
void PrepareHighDpiScaling() {
    QGuiApplication::setHighDpiScaleFactorRoundingPolicy(
        Qt::HighDpiScaleFactorRoundingPolicy::PassThrough);
}

// Holds Qt's messages back while its application object starts. When no window system can be
// reached, Qt ends the program with a fatal message in English after a few warnings; the user
// gets one German line and exit code 1 instead. Once Qt has started, the held messages are
// passed on as they came.
class StartupMessages {
public:
    StartupMessages() {
        active_ = this;
        previous_ = qInstallMessageHandler(&StartupMessages::Handle);
    }
    ~StartupMessages() {
        qInstallMessageHandler(previous_);
        active_ = nullptr;
        for (const Held& message : held_)
            Replay(message);
    }
    StartupMessages(const StartupMessages&) = delete;
    StartupMessages& operator=(const StartupMessages&) = delete;

private:
    struct Held {
        QtMsgType type;
        QByteArray category;
        QString text;
    };

    static void Handle(QtMsgType type, const QMessageLogContext& context, const QString& text) {
        if (type == QtFatalMsg) {
            if (text.contains(QLatin1String("no Qt platform plugin could be initialized")) ||
                text.contains(QLatin1String("could not connect to display"))) {
                std::fputs(Msg::NoDisplay, stderr);
                std::fputc('\n', stderr);
                std::fflush(stderr);
                std::_Exit(1);
            }
            if (active_->previous_ != nullptr) active_->previous_(type, context, text);
            return;
        }
        active_->held_.push_back({type, QByteArray(context.category), text});
    }

    static void Replay(const Held& message) {
        const QMessageLogger logger(nullptr, 0, nullptr, message.category.constData());
        switch (message.type) {
        case QtDebugMsg:
            logger.debug("%s", qUtf8Printable(message.text));
            break;
        case QtInfoMsg:
            logger.info("%s", qUtf8Printable(message.text));
            break;
        case QtWarningMsg:
            logger.warning("%s", qUtf8Printable(message.text));
            break;
        default:
            logger.critical("%s", qUtf8Printable(message.text));
            break;
        }
    }

    // The message handler is a plain function; it reaches the one instance through this.
    static inline StartupMessages* active_ = nullptr;
    QtMessageHandler previous_ = nullptr;
    std::vector<Held> held_;
};

// Qt's application, delivering every event under the guard: an exception that escapes a handler
// not bound through RunGuarded (a key, a paint, a timer of Qt's own), memory running out among
// them, is shown in the error box instead of crossing the event loop.
class GuardedApplication : public QApplication {
public:
    using QApplication::QApplication;

    bool notify(QObject* receiver, QEvent* event) override {
        try {
            return QApplication::notify(receiver, event);
        } catch (const std::exception& error) {
            ReportError(error);
        } catch (...) {
            ReportUnknownError();
        }
        return false;
    }
};

QApplication* MakeQtApplication(int& argc, char** argv) {
    PrepareHighDpiScaling();
    const StartupMessages startup;
    return new GuardedApplication(argc, argv);
}

} // namespace

TApplication::TApplication(int& argc, char** argv) : ownedApp_(MakeQtApplication(argc, argv)) {
    Application = this;
    ErrorBoxOwner::Install(this);
    PrepareErrorBox();
    KeepQtWorkerThreads();
}

TApplication::TApplication() {
    Q_ASSERT(qApp != nullptr);
    Application = this;
    ErrorBoxOwner::Install(this);
    PrepareErrorBox();
    KeepQtWorkerThreads();
}

TApplication::~TApplication() {
    // Windows go before Qt's application object, the newest first.
    while (!forms_.empty()) {
        forms_.back().forget();
        forms_.pop_back();
    }
    if (ErrorBoxOwner::Installed() == this) ErrorBoxOwner::Install(nullptr);
    if (Application == this) Application = nullptr;
}

void TApplication::Initialize() {
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    // Qt's own texts (context menu of the text pane, standard buttons of message boxes) follow
    // the program's language, not the system's.
    if (qtTranslator_.load(QLocale(QLocale::German), QStringLiteral("qtbase"), QStringLiteral("_"),
                           QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(&qtTranslator_);

    // The program keeps no settings; Qt's file dialog would otherwise store its history and
    // view in the user's configuration.
    if (qtSettingsDir_.isValid()) {
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, qtSettingsDir_.path());
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, qtSettingsDir_.path());
    }
    qApp->setProperty("language", QString::fromLatin1(Language));
    KeepDefaultFontProportional();
}

void TApplication::SetIdentity(const Identity& identity) {
    QCoreApplication::setApplicationName(identity.DisplayName);
    QCoreApplication::setApplicationVersion(identity.FileVersion);
    qApp->setProperty("productVersion", identity.ProductVersion);
    QGuiApplication::setDesktopFileName(identity.DesktopId);
    QApplication::setWindowIcon(QIcon(QPixmap::fromImage(ReadImageFile(identity.WindowIcon))));
}

void TApplication::SetTitle(const QString& title) {
    // Not Qt's application display name: on X11 Qt appends that to every window title, and the
    // overwrite question must be titled "Warnung" alone. The main window's caption and the
    // application name already name the program on the task bar.
    title_ = title;
}

QString TApplication::Title() const {
    return title_;
}

void TApplication::AdoptForm(std::unique_ptr<QWidget> window, std::function<void()> forget) {
    QWidget* raw = window.get();
    forms_.push_back({std::move(window), std::move(forget)});
    if (mainWindow_ != nullptr) return;
    mainWindow_ = raw;
    // Closing the main window in any way ends the program, whatever other window is open.
    if (auto* form = qobject_cast<TForm*>(raw))
        QObject::connect(form, &TForm::Closed, qApp, &QCoreApplication::quit);
}

QWidget* TApplication::MainWindow() const {
    return mainWindow_;
}

int TApplication::Run() {
    if (auto* form = qobject_cast<TForm*>(mainWindow_.data()))
        form->Show();
    else if (mainWindow_ != nullptr)
        mainWindow_->show();
    // Whatever Qt lets escape its loop outside the delivery of an event (the window system's
    // requests, such as another program asking for the clipboard) is shown, and the loop goes on
    // while the main window is open.
    for (;;) {
        try {
            return QCoreApplication::exec();
        } catch (const std::exception& error) {
            ReportError(error);
        } catch (...) {
            ReportUnknownError();
        }
        if (mainWindow_ == nullptr || !mainWindow_->isVisible()) return EXIT_FAILURE;
    }
}

QString TApplication::ErrorBoxText(const QString& message) {
    return ::ErrorBoxText(message);
}

void TApplication::HandleException(const std::exception& error) {
    ShowErrorBox(error, Title(), MainWindow());
}
