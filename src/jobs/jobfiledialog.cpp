#include "jobfiledialog.h"

#include "supportedfiles.h"

#include <QDir>
#include <QFileDialog>

QStringList ChooseJobFiles(QWidget *parent)
{
    QFileDialog dialog(parent, QStringLiteral("Open video files"), QString(),
                       JobFileDialogFilter());
    dialog.setObjectName(QStringLiteral("JobFileDialog"));
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFiles);
    if (dialog.exec() != QDialog::Accepted)
        return {};
    QStringList paths;
    for (const QString &path : dialog.selectedFiles()) {
        if (path.isEmpty())
            break;
        paths << QDir::toNativeSeparators(path);
    }
    return paths;
}
