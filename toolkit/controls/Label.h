#pragma once

#include <QLabel>
#include <QString>

class QMouseEvent;

// A static caption on a form. It never takes focus or keyboard input, shows its caption as plain
// text, and reports a left-button click so forms can bind OnClick to it.
class TLabel : public QLabel {
    Q_OBJECT
    Q_PROPERTY(QString Caption READ Caption WRITE SetCaption)

public:
    explicit TLabel(QWidget* owner = nullptr);

    QString Caption() const;
    void SetCaption(const QString& caption);

signals:
    void clicked();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    bool leftPressed_ = false;
};
