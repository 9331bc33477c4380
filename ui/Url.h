#pragma once

#include "Exception.h"
#include "Label.h"
#include "Object.h"

#include <QObject>
#include <QString>
#include <QStringList>

class ClassTable;

// A label that looks like a hyperlink and, when clicked, asks the desktop to open its link with
// the program registered for it (a web page, a new mail message, a news group, ...).
class TUrl : public TLabel {
    Q_OBJECT
    Q_PROPERTY(bool CaptionChange READ CaptionChange WRITE SetCaptionChange)
    Q_PROPERTY(QString Link READ Link WRITE SetLink)

public:
    explicit TUrl(QWidget* owner = nullptr);

    bool CaptionChange() const { return captionChange_; }
    void SetCaptionChange(bool captionChange) { captionChange_ = captionChange; }

    QString Link() const { return link_; }
    // Completes a mail address or a "www." host to a link and, depending on CaptionChange and
    // on whether the caption is still the component name, shows it.
    void SetLink(const QString& value);

    // Opens the link when it starts with one of the known schemes; otherwise does nothing. Throws
    // Exception when no program can open it, or shows the error box when the desktop's opener
    // reports that afterwards.
    Q_INVOKABLE void Connect(TObject* Sender);
    // What a click does, also for a screen reader's press: opens the link, any error in the box.
    void Open();

private:
    bool captionChange_ = false;
    QString link_;
    QStringList schemePrefixes_;
};

// Adds TUrl to the classes a window's form resource may name.
void RegisterUrlClasses(ClassTable& classes);
