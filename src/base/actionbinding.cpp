/*
 * Copies an action's state to its button, at once and on each change, and sends clicks back.
 */
#include "actionbinding.h"

#include <QAbstractButton>
#include <QAction>
#include <QVariant>

void BindButtonToAction(QAbstractButton *button, QAction *action)
{
    const auto sync = [button, action] {
        button->setText(action->text());
        button->setEnabled(action->isEnabled());
        button->setVisible(action->isVisible());
    };
    button->setProperty(kBoundActionProperty, QVariant::fromValue(action));
    sync();
    // The button is the context, so sync never runs on a destroyed one.
    QObject::connect(action, &QAction::changed, button, sync);
    QObject::connect(button, &QAbstractButton::clicked, action, [action] { action->trigger(); });
}
