/*
 * Keeps the title in a function-local static, made on first use.
 */
#include "apptitle.h"

namespace {
QString &titleStore()
{
    static QString title;
    return title;
}
} // namespace

QString AppTitle() { return titleStore(); }
void SetAppTitle(const QString &title) { titleStore() = title; }
