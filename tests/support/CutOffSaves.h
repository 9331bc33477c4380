#pragma once

// A save cut off after each of its steps in turn: a child process saves and ends itself after
// step 1, 2, … as a crash or kill -9 would end it, until a child saves to the end. After each end
// the file, its backup and the folder are looked at: the file holds the whole old or the whole
// new text, or the save was in the middle of overwriting it and a backup with the whole old text
// lies beside it, which the next load finds. Where the file system has unnamed files, no
// temporary file is left, but for the one step between naming the complete new file and
// renaming it; on one without them a half-made backup never passes for a whole one.

#include "FileBytes.h"
#include "InChild.h"
#include "SaveStandIns.h"
#include "WholeFile.h"
#include "WholeFileSeams.h"

#include <QByteArray>
#include <QDir>
#include <QFileInfo>
#include <QString>
#include <QStringList>
#include <QtTest>

#include <cerrno>
#include <fcntl.h>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

namespace cut_off {

// Puts the scene of one save: text.txt with `old`, a second name anderer.txt for the saves in
// place, the colleague's file and folder for a group member's save.
inline void Arrange(const QString& folder, const QByteArray& old, bool hardLink, bool colleague) {
    QDir(folder).removeRecursively();
    QVERIFY(QDir().mkpath(folder));
    PutFile(folder + "/text.txt", old, colleague ? 0660 : 0644);
    if (hardLink)
        QCOMPARE(::link(Native(folder + "/text.txt"), Native(folder + "/anderer.txt")), 0);
    if (colleague) {
        QCOMPARE(::chown(Native(folder + "/text.txt"), Colleague, Team), 0);
        QCOMPARE(::chown(Native(folder), Colleague, Team), 0);
        QCOMPARE(::chmod(Native(folder), 0770), 0);
    }
}

// The way back from the backup fails too: copies into a file with two names (the test's file)
// are refused, copies into the backup go through.
inline ssize_t NoCopyIntoTheFile(int from, off_t* fromOffset, int to, off_t* toOffset, size_t count,
                                 unsigned flags) {
    struct stat st {};
    if (::fstat(to, &st) == 0 && st.st_nlink > 1) {
        errno = EIO;
        return -1;
    }
    return ::copy_file_range(from, fromOffset, to, toOffset, count, flags);
}

inline struct stat StatOf(const QString& path) {
    struct stat st {};
    ::stat(Native(path).constData(), &st);
    return st;
}

// In a child: the unprivileged "nobody", as a member of the colleague's group where asked.
inline QString BecomeUnprivileged(bool inTeam) {
    if (::geteuid() != 0) return {};
    return inTeam ? BecomeNobody({Team}) : BecomeNobody();
}

// The backups the next load reports to the user who saved: only that user, or the file's owner,
// made a backup that counts as one.
inline QStringList BackupsSeenBySaver(const QString& path, bool asNobody, bool inTeam) {
    if (!asNobody) return InterruptedSaveLeftovers(path).oldTexts;
    const ChildEnd end = InChild([&] {
        if (const QString why = BecomeUnprivileged(inTeam); !why.isEmpty()) return why;
        return InterruptedSaveLeftovers(path).oldTexts.join(u'\n');
    });
    return end.report.isEmpty() ? QStringList() : end.report.split(u'\n');
}

// The step after which the child ends itself; counted by the seam.
inline int& StepToEndAt() {
    static int step = 0;
    return step;
}
inline void EndAtStep() {
    static int done = 0;
    if (++done == StepToEndAt()) ::_exit(EndedWithinSave);
}

// Whether the file system under folder makes files without a name (O_TMPFILE); only there can a
// save promise to leave no temporary file behind.
inline bool UnnamedFilesWork(const QString& folder) {
    const int fd = ::open(Native(folder).constData(), O_TMPFILE | O_WRONLY, 0600);
    if (fd < 0) return false;
    ::close(fd);
    return true;
}

// One save to cut off, and what it is expected to leave.
struct Save {
    QString folder;
    QString path;      // the file saved, in folder
    QStringList names; // every name the file has in folder
    QByteArray old;
    QByteArray fresh;
    bool inPlace = false;   // the save rewrites the file (it has another name, or is shared)
    bool colleague = false; // a member of the colleague's group saves, as nobody
    bool unnamedFiles = true;
    std::function<void()> arrange; // puts the scene anew before each child
    std::function<QString()> call; // the save, in the child: "" once it saved
    // After each end that cut the save off, once the end's state has been checked.
    std::function<void(int step)> afterEnd;
};

// The number of steps the save has; QTest failures on the way.
inline int CutAfterEveryStep(const Save& save) {
    QStringList sortedNames = save.names;
    sortedNames.sort();
    int step = 1;
    int midWrite = 0;   // ends that found the file neither old nor new
    int namedTemps = 0; // ends that found a complete, named temporary file
    bool unnamed = false;
    for (;; ++step) {
        [&] { QVERIFY2(step < 200, "the save never completes"); }();
        save.arrange();
        if (QTest::currentTestFailed()) return step;
        unnamed = save.unnamedFiles && UnnamedFilesWork(save.folder);
        const ChildEnd end = InChild([&] {
            if (save.colleague)
                if (const QString why = BecomeUnprivileged(true); !why.isEmpty()) return why;
            StepToEndAt() = step;
            detail::WholeFileSeams().stepDone = EndAtStep;
            if (!save.unnamedFiles) detail::WholeFileSeams().openUnnamed = NoUnnamedFiles;
            return save.call();
        });
        if (end.exitCode == 0) {
            [&] { QCOMPARE(end.report, QString()); }();
            break;
        }
        [&] { QVERIFY2(end.exitCode == EndedWithinSave, qPrintable(end.report)); }();
        if (QTest::currentTestFailed()) return step;

        const QByteArray content = Content(save.path);
        const QStringList backups = BackupsSeenBySaver(save.path, save.colleague, true);
        QStringList leftOver = Entries(save.folder);
        for (const QString& known : save.names)
            leftOver.removeOne(known);
        [&] {
            for (const QString& backup : backups) {
                leftOver.removeOne(QFileInfo(backup).fileName());
                QVERIFY2(Content(backup) == save.old, qPrintable(QString("step %1").arg(step)));
                const struct stat st = StatOf(backup);
                const struct stat file = StatOf(save.path);
                QCOMPARE(st.st_gid, file.st_gid);
                QCOMPARE(st.st_mode & ~(file.st_mode & 0666), mode_t(S_IFREG));
                // The colleague who owns the file reads its backup through the group.
                if (save.colleague) QCOMPARE(st.st_mode & 0777, mode_t(0660));
            }
            if (content != save.old && content != save.fresh) {
                ++midWrite;
                QVERIFY2(save.inPlace && backups.size() == 1,
                         qPrintable(QString("step %1: damaged file without backup").arg(step)));
            }
            QVERIFY(backups.size() <= 1);
            if (!leftOver.isEmpty()) {
                QVERIFY2(!unnamed || (leftOver.size() == 1 &&
                                      Content(save.folder + u'/' + leftOver.front()) == save.fresh),
                         qPrintable(QString("step %1 left %2").arg(step).arg(leftOver.join(", "))));
                ++namedTemps;
            }
        }();
        if (QTest::currentTestFailed()) return step;
        if (save.afterEnd) save.afterEnd(step);
        if (QTest::currentTestFailed()) return step;
    }
    // The last child saved to the end: the new text, and nothing beside it.
    [&] {
        for (const QString& name : save.names)
            QCOMPARE(Content(save.folder + u'/' + name), save.fresh);
        QCOMPARE(Entries(save.folder), sortedNames);
        QCOMPARE(InterruptedSaveLeftovers(save.path).oldTexts, QStringList());
        // The table reached the overwriting itself, and named a temporary file only just before
        // its rename.
        QCOMPARE(midWrite > 0, save.inPlace);
        if (unnamed) QCOMPARE(namedTemps, save.inPlace ? 0 : 1);
    }();
    return step;
}

} // namespace cut_off
