/*
 * Connects the texts of a language file to the controls of a window. CaptionBindings walks the
 * object tree and makes one binding per named control that can show a caption;
 * ApplyLanguageBindings later looks up each key and passes the text on. The setters hold plain
 * pointers to the controls, so bindings must not be applied after their window is gone.
 */
#include "language.h"

#include "actionbinding.h"

#include <QAbstractButton>
#include <QAction>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>

void ApplyLanguageBindings(const IniDocument &file, const LanguageBindings &bindings)
{
    for (const LanguageBinding &b : bindings)
        b.apply(file.readString(b.section, b.key, QString()));
}

namespace {

std::function<void(const QString &)> captionSetter(QObject *control)
{
    if (auto *box = qobject_cast<QGroupBox *>(control))
        return [box](const QString &t) { box->setTitle(t); };
    if (auto *menu = qobject_cast<QMenu *>(control))
        return [menu](const QString &t) { menu->setTitle(t); };
    if (auto *button = qobject_cast<QAbstractButton *>(control)) {
        // A button carrying this property gets no setter here, even when it has an object name.
        if (button->property(kBoundActionProperty).isValid())
            return {};
        return [button](const QString &t) { button->setText(t); };
    }
    if (auto *label = qobject_cast<QLabel *>(control))
        return [label](const QString &t) { label->setText(t); };
    if (auto *action = qobject_cast<QAction *>(control))
        return [action](const QString &t) { action->setText(t); };
    // An empty function tells collectCaptions that the object has no caption to set.
    return {};
}

void collectCaptions(LanguageBindings &out, const QString &section, QObject *parent,
                     const QStringList &runtimeTexts)
{
    // A child window is skipped with everything below it. Menus are let through, because a QMenu
    // is a window to Qt as well.
    for (QObject *child : parent->children()) {
        // A dialog owned by the window has a section of its own.
        if (auto *widget = qobject_cast<QWidget *>(child);
            widget && widget->isWindow() && !qobject_cast<QMenu *>(widget))
            continue;
        const QString name = child->objectName();
        // Qt's own parts (names starting "qt_") have no texts of ours.
        if (!name.isEmpty() && !name.startsWith(QLatin1StringView("qt_"))
            && !runtimeTexts.contains(name)) {
            if (auto apply = captionSetter(child))
                out.append({section, name, std::move(apply)});
        }
        // Goes down even when the child itself got no binding, so controls inside unnamed
        // containers are found.
        collectCaptions(out, section, child, runtimeTexts);
    }
}

} // namespace

LanguageBindings CaptionBindings(const QString &section, QObject *window,
                                 const QStringList &runtimeTexts)
{
    LanguageBindings bindings;
    collectCaptions(bindings, section, window, runtimeTexts);
    return bindings;
}
