#pragma once

// The crash states of one moment the recorder noted, spelled out: the sets of names, and the
// contents of a file as the kinds of text it may show.

#include "PowerLossRecorder.h"

#include <QByteArray>
#include <QByteArrayView>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <vector>

namespace powerloss {

// Every set of names a crash at the moment may leave. Empty when there are more changes pending
// than the bound.
inline std::vector<Names> NameStates(const Moment& moment) {
    std::vector<Names> states;
    const std::size_t count = moment.pending.size();
    if (count > MaxPendingChanges) return states;
    for (std::uint32_t kept = 0; kept < (1u << count); ++kept) {
        Names names = moment.durableNames;
        for (std::size_t i = 0; i < count; ++i) {
            if (!(kept & (1u << i))) continue;
            for (const auto& [name, ino] : moment.pending[i]) {
                if (ino)
                    names[name] = *ino;
                else
                    names.erase(name);
            }
        }
        if (std::find(states.begin(), states.end(), names) == states.end())
            states.push_back(std::move(names));
    }
    return states;
}

// What a file may hold after a crash, given as the kinds of contents it may show.
struct Kinds {
    bool old = false, fresh = false, other = false;
    std::size_t listed = 0; // the contents spelled out
    bool OnlyOld() const { return old && !fresh && !other; }
    bool OnlyNew() const { return fresh && !old && !other; }
};

// Spells out every content a crash may leave in a file with these versions (see above) and sorts
// them into the old text, the new one, or neither. None when the file has more blocks or mixes
// than the bounds.
inline std::optional<Kinds> ContentKinds(const std::vector<FileState>& versions,
                                         const std::optional<QByteArray>& old,
                                         const QByteArray& fresh) {
    qsizetype longest = 0;
    std::vector<qsizetype> lengths;
    for (const FileState& version : versions) {
        longest = std::max(longest, version.bytes.size());
        if (std::find(lengths.begin(), lengths.end(), version.bytes.size()) == lengths.end())
            lengths.push_back(version.bytes.size());
    }
    const std::size_t blocks = (std::size_t(longest) + Block - 1) / Block;
    if (blocks > MaxBlocks) return std::nullopt;
    // What each block may hold: its distinct values over the versions.
    std::vector<std::vector<QByteArray>> choices(blocks);
    std::size_t mixes = 1;
    for (std::size_t b = 0; b < blocks; ++b) {
        const qsizetype from = qsizetype(b * Block);
        const qsizetype size = std::min<qsizetype>(qsizetype(Block), longest - from);
        for (const FileState& version : versions) {
            QByteArray value = version.bytes.mid(from, size);
            value.resize(size, '\0');
            if (std::find(choices[b].begin(), choices[b].end(), value) == choices[b].end())
                choices[b].push_back(std::move(value));
        }
        mixes *= choices[b].size();
        if (mixes > MaxMixes) return std::nullopt;
    }
    Kinds kinds;
    std::vector<std::size_t> pick(blocks, 0);
    QByteArray mix(longest, '\0');
    for (std::size_t n = 0; n < mixes; ++n) {
        for (std::size_t b = 0, rest = n; b < blocks; ++b) {
            pick[b] = rest % choices[b].size();
            rest /= choices[b].size();
            const QByteArray& value = choices[b][pick[b]];
            mix.replace(qsizetype(b * Block), value.size(), value);
        }
        for (const qsizetype length : lengths) {
            ++kinds.listed;
            const QByteArrayView content(mix.constData(), length);
            if (old && content == QByteArrayView(*old))
                kinds.old = true;
            else if (content == QByteArrayView(fresh))
                kinds.fresh = true;
            else
                kinds.other = true;
        }
        if (kinds.old && kinds.fresh && kinds.other) break;
    }
    return kinds;
}

} // namespace powerloss
