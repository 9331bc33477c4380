#pragma once

// What the accessibility benchmark's listener hears: each event of the pane as a screen reader's
// bridge receives it, its texts kept, and what a reader's copy of the text makes of them.

#include "Memo.h"

#include <QAccessible>
#include <QString>

#include <optional>
#include <string>
#include <vector>

struct Heard {
    QAccessible::Event type;
    int position = -1;
    QString removed;
    QString inserted;
};

struct Listener {
    QObject* pane = nullptr;
    std::vector<Heard> events;
    int others = 0; // events of other objects
};

Listener& TheListener();

// The update handler to install: records the pane's events in TheListener().
void Hear(QAccessibleEvent* event);

bool IsTextChange(const Heard& heard);

// What a huge step must sound like: one update of the whole text from its start, with the whole
// text of `length` characters where that is handed over, the caret and selection told after
// it, and nothing else. Returns what is wrong, or nothing.
std::string WrongForHugeStep(const std::vector<Heard>& events, qsizetype length);

// A reader's copy of the text after `events`, or nothing where one does not fit the copy.
std::optional<QString> Applied(QString copy, const std::vector<Heard>& events);

QString AccessibleText(TMemo& memo);

// The pane's length in characters as a screen reader counts them; -1 without a text interface.
qsizetype AccessibleLength(TMemo& memo);
