#include "jobfiledialog.h"

#include "supportedfiles.h"

#include <QDir>
#include <QFileDialog>

void OpenJobFileDialog(QWidget *parent, std::function<void(const QStringList &)> onChosen)
{
    auto *dialog = new QFileDialog(parent, QStringLiteral("Open video files"), QString(),
                                   JobFileDialogFilter());
    dialog->setObjectName(QStringLiteral("JobFileDialog"));
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setFileMode(QFileDialog::ExistingFiles);
    QObject::connect(dialog, &QDialog::finished, dialog,
                     [dialog, onChosen = std::move(onChosen)](int result) {
                         dialog->deleteLater();
                         if (result != QDialog::Accepted || !onChosen)
                             return;
                         QStringList paths;
                         for (const QString &path : dialog->selectedFiles()) {
                             if (path.isEmpty())
                                 break;
                             paths << QDir::toNativeSeparators(path);
                         }
                         onChosen(paths);
                     });
    // Window-modal and without a loop of its own: a run goes on meanwhile.
    dialog->open();
}
