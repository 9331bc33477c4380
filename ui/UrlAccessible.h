#pragma once

#include <QAccessibleWidget>

class QObject;
class QString;
class TUrl;

// What a screen reader or a switch user finds of the mail link: a link named by its caption,
// its target as description and value, and a press action that opens it as a click does. The
// link stays out of the Tab order; the action is how a keyboardless or blind user reaches it.
class UrlAccessible : public QAccessibleWidget {
public:
    explicit UrlAccessible(TUrl* url);

    // For QAccessible::installFactory: an interface for every link label.
    static QAccessibleInterface* Create(const QString& className, QObject* object);

    QString text(QAccessible::Text kind) const override;
    QAccessible::State state() const override;
    QStringList actionNames() const override;
    void doAction(const QString& actionName) override;

private:
    TUrl& Url() const;
};
