#pragma once

// A power loss after every system call of a save: each moment the recorder noted is checked in
// every crash state it may leave, the last one as the save ended.

#include "PowerLossChecker.h"
#include "PowerLossRecorder.h"

#include <QString>

namespace powerloss {

// "ok: " and the figures of what was checked when every state keeps the text, else the first
// moment that does not and why. endedWell: the save returned without throwing.
inline QString EveryMomentKeepsTheText(const Recorder& recorder, const Scene& scene,
                                       bool endedWell) {
    Checker checker(scene);
    const auto& moments = recorder.moments();
    for (std::size_t i = 0; i < moments.size(); ++i) {
        const bool last = i + 1 == moments.size();
        const auto phase = !last       ? Phase::During
                           : endedWell ? Phase::AfterSuccess
                                       : Phase::AfterFailure;
        if (const QString why = checker.Check(moments[i], phase); !why.isEmpty())
            return QStringLiteral("at moment %1 of %2: %3").arg(i).arg(moments.size() - 1).arg(why);
    }
    return QStringLiteral("ok: %1 system calls, %2 distinct moments, %3 name states, %4 contents")
        .arg(recorder.calls())
        .arg(moments.size())
        .arg(checker.nameStates())
        .arg(checker.contentStates());
}

} // namespace powerloss
