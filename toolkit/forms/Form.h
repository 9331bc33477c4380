#pragma once

#include "Exception.h"
#include "FormReader.h"
#include "Object.h"

#include <QPointer>
#include <QString>
#include <QWidget>

class QCloseEvent;
class QDragEnterEvent;
class QDragMoveEvent;
class QDropEvent;
class QShowEvent;

// A top-level window whose controls come from a form resource. Left, Top, Width and Height are
// the window's outer rectangle as designed; the client area is that rectangle less a nominal
// frame (FrameWidth x FrameHeight), so the designed pixels of the controls stay true whatever
// frame the window manager draws.
class TForm : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QString Caption READ Caption WRITE SetCaption)
    Q_PROPERTY(int Left READ Left WRITE SetLeft)
    Q_PROPERTY(int Top READ Top WRITE SetTop)
    Q_PROPERTY(int Width READ Width WRITE SetWidth)
    Q_PROPERTY(int Height READ Height WRITE SetHeight)
    Q_PROPERTY(TWindowState WindowState READ WindowState WRITE SetWindowState)
    Q_PROPERTY(TBorderIcons BorderIcons READ BorderIcons WRITE SetBorderIcons)
    Q_PROPERTY(QWidget* ActiveControl READ ActiveControl WRITE SetActiveControl)
    Q_PROPERTY(int PixelsPerInch READ PixelsPerInch WRITE SetPixelsPerInch)
    Q_PROPERTY(int TextHeight READ TextHeight WRITE SetTextHeight)

public:
    enum TWindowState { wsNormal, wsMinimized, wsMaximized };
    Q_ENUM(TWindowState)

    enum TBorderIcon { biSystemMenu = 0x1, biMinimize = 0x2, biMaximize = 0x4 };
    Q_DECLARE_FLAGS(TBorderIcons, TBorderIcon)
    Q_FLAG(TBorderIcons)

    // The frame a desktop draws around a sizeable window at 96 dpi: borders left and right,
    // title bar and border top and bottom.
    static constexpr int FrameWidth = 8;
    static constexpr int FrameHeight = 27;
    // The only density form resources are designed at; Qt's device-independent pixels are the
    // same, and high-DPI screens scale them in proportion.
    static constexpr int DesignPixelsPerInch = 96;

    explicit TForm(QWidget* owner = nullptr);

    QString Caption() const { return windowTitle(); }
    void SetCaption(const QString& caption) { setWindowTitle(caption); }

    int Left() const { return pos().x(); }
    void SetLeft(int left);
    int Top() const { return pos().y(); }
    void SetTop(int top);
    int Width() const { return width() + FrameWidth; }
    void SetWidth(int width);
    int Height() const { return height() + FrameHeight; }
    void SetHeight(int height);

    TWindowState WindowState() const;
    // Takes effect at once on a visible window, else when Show() shows it.
    void SetWindowState(TWindowState state);

    TBorderIcons BorderIcons() const { return borderIcons_; }
    void SetBorderIcons(TBorderIcons icons);

    // The control that has the keyboard focus when the window is shown.
    QWidget* ActiveControl() const;
    void SetActiveControl(QWidget* control);

    int PixelsPerInch() const { return DesignPixelsPerInch; }
    void SetPixelsPerInch(int pixelsPerInch);
    int TextHeight() const { return textHeight_; }
    void SetTextHeight(int textHeight) { textHeight_ = textHeight; }

    // Shows the window in its WindowState and gives ActiveControl the focus.
    void Show();

    // The component `name` of class T read from the form resource; throws when it is missing or
    // of another class, so a window never runs with a control it expected but did not get.
    template <class T> T* Component(const QString& name) const {
        T* found = findChild<T*>(name);
        if (found == nullptr) MissingComponent(name, T::staticMetaObject.className());
        return found;
    }

signals:
    // The window was closed (close box, Alt+F4, system menu or close()).
    void Closed();
    // One local file was dropped onto the window outside a control that takes drops itself.
    void FileDropped(const QString& path);

protected:
    // Builds the window from the form resource at `path` (e.g. ":/forms/DosToWin.form").
    // `classes` is the class table the resource may use; a window that places controls of its
    // own adds them to ToolkitClasses() before calling this.
    void ReadResource(const QString& path, const ClassTable& classes = ToolkitClasses());

    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    // Drags of file names reach the window wherever no control takes them itself.
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    [[noreturn]] void MissingComponent(const QString& name, const char* className) const;
    void ApplyWindowFlags();
    void ShowInState(TWindowState state);
    void FitIntoScreen();

    TWindowState designedState_ = wsNormal;
    TBorderIcons borderIcons_ = TBorderIcons(biSystemMenu) | biMinimize | biMaximize;
    QPointer<QWidget> activeControl_;
    int textHeight_ = 13;
};

Q_DECLARE_OPERATORS_FOR_FLAGS(TForm::TBorderIcons)
