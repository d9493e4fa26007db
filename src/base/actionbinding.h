#pragma once

class QAbstractButton;
class QAction;

// Binds a push button to an action: the button shows the action's caption and
// enabled state and triggers the action when clicked, as menu items do.
// A bound button carries its action in this property; its caption is the
// action's, never a text of its own.
inline constexpr char kBoundActionProperty[] = "boundAction";

void BindButtonToAction(QAbstractButton *button, QAction *action);
