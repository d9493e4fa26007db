#pragma once

class QAbstractButton;
class QAction;

// Binds a push button to an action: the button shows the action's caption and
// enabled state and triggers the action when clicked, as menu items do.
void BindButtonToAction(QAbstractButton *button, QAction *action);
