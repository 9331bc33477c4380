#pragma once

// The accessibility bridge's surroundings in the accessibility benchmark: a private X server
// and a private session bus, gone with the objects, the environment a child with the bridge
// gets, and a screen reader on the accessibility bus.

#include <QDBusConnection>
#include <QDBusMessage>
#include <QObject>

#include <sys/types.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

// A screen reader on the accessibility bus, in the program's process for simplicity: it asks
// the registry for text changes, as every reader does (the bridge sends none before), and counts
// the text-changed signals the bridge sends it.
class BusReader : public QObject {
    Q_OBJECT

public:
    // Whether it is on the bus and registered.
    bool Listen();

    int Heard() const { return heard_; }

    // Lets the signals sent so far arrive: until none came for a while.
    void Drain();

private slots:
    void TextChanged(const QDBusMessage&) { ++heard_; }

private:
    QDBusConnection bus_{QString()};
    int heard_ = 0;
};

class PrivateXServer {
public:
    PrivateXServer();
    ~PrivateXServer();
    PrivateXServer(const PrivateXServer&) = delete;
    PrivateXServer& operator=(const PrivateXServer&) = delete;

    const std::string& Display() const { return display_; } // empty when none came up

private:
    pid_t pid_ = -1;
    std::string display_;
};

// A session bus from dbus-launch; the accessibility bus starts on it when Qt first asks.
class PrivateSessionBus {
public:
    PrivateSessionBus();
    ~PrivateSessionBus();
    PrivateSessionBus(const PrivateSessionBus&) = delete;
    PrivateSessionBus& operator=(const PrivateSessionBus&) = delete;

    const std::string& Address() const { return address_; } // empty when none came up

private:
    pid_t pid_ = -1;
    std::string address_;
};

// The environment a child with the bridge gets, for as long as this lives.
class BridgeEnvironment {
public:
    BridgeEnvironment(const std::string& display, const std::string& bus);
    ~BridgeEnvironment();
    BridgeEnvironment(const BridgeEnvironment&) = delete;
    BridgeEnvironment& operator=(const BridgeEnvironment&) = delete;

private:
    void Set(const std::string& name, const std::string& value);
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};
