/*
 * Gives tests a form whose loading and event handling can be read back as plain lists.
 * TTestForm::Read puts the two component classes into a class table and has a FormReader apply the
 * text to the form itself. The control's setters then append their property names to its log, and
 * the form's recording handlers append to two lists that grow together.
 */
#pragma once

// The classes a form resource in the form reader's tests names: a control that logs every
// property write, a non-visual component, and a window with handlers that note their sender.

#include "Exception.h"
#include "Form.h"
#include "FormReader.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QWidget>

// A control that logs every property write, so the order of assignment shows.
class TProbe : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QString First READ First WRITE SetFirst)
    Q_PROPERTY(int Second READ Second WRITE SetSecond)
    Q_PROPERTY(bool Third READ Third WRITE SetThird)
    Q_PROPERTY(TMode Mode READ Mode WRITE SetMode)
    Q_PROPERTY(TModes Modes READ Modes WRITE SetModes)
    Q_PROPERTY(QWidget* Buddy READ Buddy WRITE SetBuddy)

public:
    enum TMode { mdOne, mdTwo };
    Q_ENUM(TMode)
    enum TModeFlag { mfA = 1, mfB = 2, mfC = 4 };
    // One bit per flag, so values combine without overlap: mfA with mfC is 1 | 4 = 5.
    Q_DECLARE_FLAGS(TModes, TModeFlag)
    Q_FLAG(TModes)

    explicit TProbe(QWidget* owner = nullptr) : QWidget(owner) {}

    QString First() const { return first_; }
    // The comma runs after the assignment, so the value is stored first and then logged. Nothing
    // compares old and new, so writing the same value twice logs twice.
    void SetFirst(const QString& value) { first_ = value, log << "First"; }
    int Second() const { return second_; }
    void SetSecond(int value) { second_ = value, log << "Second"; }
    bool Third() const { return third_; }
    void SetThird(bool value) { third_ = value, log << "Third"; }
    TMode Mode() const { return mode_; }
    void SetMode(TMode value) { mode_ = value, log << "Mode"; }
    TModes Modes() const { return modes_; }
    void SetModes(TModes value) { modes_ = value, log << "Modes"; }
    QWidget* Buddy() const { return buddy_; }
    void SetBuddy(QWidget* value) { buddy_ = value, log << "Buddy"; }

    // Starts empty, as the member defaults below bypass the setters.
    QStringList log;

signals:
    void clicked();

private:
    QString first_;
    int second_ = 0;
    bool third_ = false;
    TMode mode_ = mdOne;
    TModes modes_;
    QWidget* buddy_ = nullptr;
};

// A non-visual component.
class TCounter : public QObject {
    Q_OBJECT
    Q_PROPERTY(int Count READ Count WRITE SetCount)

public:
    explicit TCounter(QObject* owner = nullptr) : QObject(owner) {}
    int Count() const { return count_; }
    void SetCount(int count) { count_ = count; }

private:
    int count_ = 0;
};

class TTestForm : public TForm {
    Q_OBJECT

public:
    // Both classes are registered before the reader is given the table and reads the text.
    void Read(const QByteArray& text) {
        ClassTable classes = ToolkitClasses();
        classes.Register<TProbe>("TProbe");
        classes.Register<TCounter>("TCounter");
        FormReader(classes).ReadText(this, text, "test.form");
    }

    Q_INVOKABLE void ProbeClick(TObject* Sender) { senders << Sender, handlers << "ProbeClick"; }
    Q_INVOKABLE void OtherClick(TObject* Sender) { senders << Sender, handlers << "OtherClick"; }
    // Throws without noting anything, so senders and handlers stay as they were.
    Q_INVOKABLE void FailClick(TObject*) { throw Exception("Geht nicht"); }
    Q_INVOKABLE void NoSender() {}

    // Entry i here belongs to entry i of handlers.
    QList<QObject*> senders;
    QStringList handlers;
};
