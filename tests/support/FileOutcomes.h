#pragma once

// The file tool's outcomes as tests compare them, and the texts its tests convert.

#include "FileConversion.h"
#include "FileOutcome.h"
#include "InChild.h"
#include "SevenLetters.h"
#include "UmlautPairs.h"
#include "WholeFile.h"

#include <QString>

#include <functional>
#include <string>

// One line per outcome: its kind, the letters or counts, and why it failed.
inline QString Shown(const FileOutcome& outcome) {
    switch (outcome.kind) {
    case FileOutcome::Converted:
        return QStringLiteral("umgewandelt %1").arg(outcome.letters);
    case FileOutcome::Unchanged:
        return QStringLiteral("unverändert");
    case FileOutcome::Probed:
        return QStringLiteral("geprüft %1/%2").arg(outcome.counts.dos).arg(outcome.counts.windows);
    case FileOutcome::Failed:
        return QStringLiteral("Fehler: ") + QString::fromStdString(outcome.why);
    case FileOutcome::PartlyWritten:
        return QStringLiteral("teilweise: ") + QString::fromStdString(outcome.why);
    }
    return {};
}

// The file converted as a run of the tool meets it, with its own look for leftovers.
inline FileOutcome ConvertOnce(const QString& path, BatchMode mode) {
    LeftoverFinder leftovers;
    return ConvertFileInPlace(path, mode, leftovers);
}

// The same in a child, after `prepare` (a lower identity, a limit; "" when it is in place).
inline QString ConvertedInChild(const QString& path, BatchMode mode,
                                const std::function<QString()>& prepare = {}) {
    return InChild([&] {
               if (prepare)
                   if (const QString why = prepare(); !why.isEmpty()) return why;
               return Shown(ConvertOnce(path, mode));
           })
        .report;
}

// Every byte value once, so that each of the seven letters of both code pages is in it, then
// every kind of line break.
inline std::string EveryByte() {
    std::string bytes;
    for (int b = 0; b < 256; ++b)
        bytes += char(b);
    return bytes;
}

// What each direction makes of text, from the letters written out byte by byte.
inline std::string Expected(BatchMode mode, const std::string& text) {
    return mode == BatchMode::DosToWindows ? DosToWindows(text) : WindowsToDos(text);
}
