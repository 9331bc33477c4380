/*
 * Answers assistive technology from the label's current caption and link, and sends a press
 * through the label's own Open.
 */
#include "UrlAccessible.h"

#include "Url.h"

UrlAccessible::UrlAccessible(TUrl* url) : QAccessibleWidget(url, QAccessible::Link) {}

QAccessibleInterface* UrlAccessible::Create(const QString&, QObject* object) {
    // Null for any other object lets Qt go on to its other factories.
    if (auto* url = qobject_cast<TUrl*>(object)) return new UrlAccessible(url);
    return nullptr;
}

TUrl& UrlAccessible::Url() const {
    // The unchecked cast holds because the constructor accepts only a TUrl.
    return *static_cast<TUrl*>(widget());
}

QString UrlAccessible::text(QAccessible::Text kind) const {
    switch (kind) {
    case QAccessible::Name:
        return Url().Caption();
    case QAccessible::Description:
    case QAccessible::Value:
        return Url().Link();
    default:
        return QAccessibleWidget::text(kind);
    }
}

QAccessible::State UrlAccessible::state() const {
    QAccessible::State state = QAccessibleWidget::state();
    state.linked = true;
    return state;
}

QStringList UrlAccessible::actionNames() const {
    // Replaces the base list, so a focus action from QAccessibleWidget is not offered.
    return {pressAction()};
}

void UrlAccessible::doAction(const QString& actionName) {
    if (actionName == pressAction()) Url().Open();
}
