#pragma once

// Runs in another working folder while it lives, as the program does when started there.

#include <QTest>

#include <cstdlib>
#include <memory>
#include <string>
#include <unistd.h>

class WorkingFolder {
public:
    explicit WorkingFolder(const std::string& folder) : before_(::getcwd(nullptr, 0), &std::free) {
        QVERIFY(before_ != nullptr);
        QCOMPARE(::chdir(folder.c_str()), 0);
    }
    ~WorkingFolder() {
        if (before_) QVERIFY2(::chdir(before_.get()) == 0, "working folder not restored");
    }
    WorkingFolder(const WorkingFolder&) = delete;
    WorkingFolder& operator=(const WorkingFolder&) = delete;

private:
    std::unique_ptr<char, decltype(&std::free)> before_;
};
