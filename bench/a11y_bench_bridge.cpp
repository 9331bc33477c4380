/*
 * Builds the surroundings in which Qt's accessibility bridge runs: an X server and a session bus
 * as separate processes, environment variables pointing at them, and a reader that counts signals.
 * The constructors throw nothing on a failed start; an empty display or address is the only sign
 * of it. The variables are process-wide, so a child sees them only if it starts while the object
 * setting them lives.
 */
#include "a11y_bench_bridge.h"

#include "ChildRuns.h"

#include <QApplication>
#include <QDBusReply>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

bool BusReader::Listen() {
    // The session bus only tells where the accessibility bus is; the events travel on that second
    // bus, hence a connection of its own.
    const QDBusReply<QString> address =
        QDBusConnection::sessionBus().call(QDBusMessage::createMethodCall(
            "org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus", "GetAddress"));
    if (!address.isValid()) return false;
    bus_ = QDBusConnection::connectToBus(address.value(), QStringLiteral("reader"));
    // Connected before registering, so that no signal sent right after the registration is missed.
    // The empty service and path match any sender and object.
    if (!bus_.isConnected() ||
        !bus_.connect({}, {}, QStringLiteral("org.a11y.atspi.Event.Object"),
                      QStringLiteral("TextChanged"), this, SLOT(TextChanged(QDBusMessage))))
        return false;
    QDBusMessage registering =
        QDBusMessage::createMethodCall("org.a11y.atspi.Registry", "/org/a11y/atspi/registry",
                                       "org.a11y.atspi.Registry", "RegisterEvent");
    registering << QStringLiteral("object:text-changed");
    return bus_.call(registering).type() == QDBusMessage::ReplyMessage;
}

void BusReader::Drain() {
    const double until = Now() + 10;
    int before = -1;
    // The -1 forces a first window of 0.3 s. If 5 were heard and a sixth arrives in it, a second
    // window follows, and 6 before and after it ends the loop. The deadline is checked between
    // windows only.
    while (before != heard_ && Now() < until) {
        before = heard_;
        const double quiet = Now() + 0.3;
        while (Now() < quiet)
            QApplication::processEvents(QEventLoop::AllEvents, 20);
    }
}

PrivateXServer::PrivateXServer() {
    int pipe[2];
    if (::pipe(pipe) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
        ::close(pipe[0]);
        const int devnull = ::open("/dev/null", O_RDWR);
        ::dup2(devnull, STDOUT_FILENO);
        ::dup2(devnull, STDERR_FILENO);
        // The descriptor survives exec because pipe() sets no close-on-exec flag; Xvfb picks a
        // free display and writes its number there.
        const std::string fd = std::to_string(pipe[1]);
        ::execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x800x24", "-dpi",
                 "96", "-nolisten", "tcp", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(pipe[1]);
    // Blocks until the newline or the pipe's end. That end comes on a failed start only because
    // the parent has closed its own write end. "99" and a newline give ":99".
    std::string number;
    char c = 0;
    while (pid_ > 0 && ::read(pipe[0], &c, 1) == 1 && c != '\n')
        number += c;
    ::close(pipe[0]);
    if (!number.empty()) display_ = ":" + number;
}

PrivateXServer::~PrivateXServer() {
    // Without this guard a failed fork would leave -1, and kill(-1) signals every process the user
    // may signal.
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    ::waitpid(pid_, nullptr, 0);
}

PrivateSessionBus::PrivateSessionBus() {
    std::FILE* launch = ::popen("dbus-launch --sh-syntax 2>/dev/null", "r");
    if (launch == nullptr) return;
    char line[1024];
    while (std::fgets(line, sizeof line, launch)) {
        const std::string text = line;
        const std::string addressKey = "DBUS_SESSION_BUS_ADDRESS='";
        const std::string pidKey = "DBUS_SESSION_BUS_PID=";
        // A match at position 0 means the line starts with the key. The address runs to the
        // closing quote, as it may itself contain "=" and ",".
        if (text.rfind(addressKey, 0) == 0)
            address_ = text.substr(addressKey.size(),
                                   text.find('\'', addressKey.size()) - addressKey.size());
        else if (text.rfind(pidKey, 0) == 0)
            pid_ = std::atoi(text.c_str() + pidKey.size());
    }
    ::pclose(launch);
    // Qt's bridge waits for the accessibility bus to appear on the session bus; a screen
    // reader is what starts it, so it is asked for here, before the program starts.
    if (!address_.empty() &&
        std::system(("DBUS_SESSION_BUS_ADDRESS='" + address_ +
                     "' dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus "
                     "org.a11y.Bus.GetAddress >/dev/null 2>&1")
                        .c_str()) != 0)
        address_.clear();
}

PrivateSessionBus::~PrivateSessionBus() {
    // Not waited for: dbus-launch started the daemon, so it is no child of this process.
    if (pid_ > 0) ::kill(pid_, SIGTERM);
}

BridgeEnvironment::BridgeEnvironment(const std::string& display, const std::string& bus) {
    Set("QT_QPA_PLATFORM", "xcb");
    Set("DISPLAY", display);
    Set("DBUS_SESSION_BUS_ADDRESS", bus);
    Set("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1");
    Set("NO_AT_BRIDGE", "0");
}

BridgeEnvironment::~BridgeEnvironment() {
    // Restored in the order of setting, so each name may be set only once: a second entry would
    // hold the first replacement and win.
    for (const auto& [name, value] : saved_)
        if (value)
            ::setenv(name.c_str(), value->c_str(), 1);
        else
            ::unsetenv(name.c_str());
}

void BridgeEnvironment::Set(const std::string& name, const std::string& value) {
    const char* old = std::getenv(name.c_str());
    // Copied, since setenv may invalidate the pointer; nullopt keeps an unset variable apart from
    // an empty one.
    saved_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
    ::setenv(name.c_str(), value.c_str(), 1);
}
