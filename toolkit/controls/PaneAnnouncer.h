#pragma once

#include "ByteDocument.h"

#include <QString>

#include <cstddef>
#include <string>
#include <vector>

class ByteView;

// What screen readers are told of a byte view: each edit as the range it changed, counted in
// the characters shown (a break one "\n"), so that a reader's copy of the text stays the pane's;
// the edits of a document step at its end; and the caret and the selection where they moved.
// It reads the view through its public interface; the view tells it of every change.
class PaneAnnouncer {
public:
    explicit PaneAnnouncer(ByteView& view) : view_(view) {}
    PaneAnnouncer(const PaneAnnouncer&) = delete;
    PaneAnnouncer& operator=(const PaneAnnouncer&) = delete;

    // Keeps the bytes an edit is about to remove, so that a reader hears what went.
    void CaptureRemoval(std::size_t position, std::size_t count);
    // Keeps none: a reader then hears the removed text's length alone.
    void ForgetCapture();
    // Tells of a change just made to the document, or within a step keeps it for its end. Out
    // of memory a reader misses the change; the text's length stays true.
    void TellChange(const ByteDocument::Change& change);
    void TellStepEnd();
    // Tells of caret and selection where they differ from what readers were last told.
    void TellCaret();

private:
    struct Announcement {
        int position = 0;
        QString removed;
        QString inserted;
    };

    void TellOrKeep(const ByteDocument::Change& change);
    void TellWholeText(std::size_t lengthBefore);
    void SendAnnouncements();

    ByteView& view_;
    // The edits of a step yet to be told and their characters, and whether the step is told as
    // one update of the whole text.
    std::vector<Announcement> announcements_;
    std::size_t pendingCharacters_ = 0;
    bool stepAnnounced_ = false;
    bool announceWhole_ = false;
    // The text's length as last told, and as it was before the step.
    std::size_t shownLength_ = 0;
    std::size_t lengthBeforeStep_ = 0;
    // The bytes an edit is about to remove, from capturedAt_ on.
    std::string captured_;
    std::size_t capturedAt_ = std::string::npos;
    int announcedCaret_ = 0;
    int announcedSelectionStart_ = 0;
    int announcedSelectionEnd_ = 0;
};
