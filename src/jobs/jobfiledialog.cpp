#include "jobfiledialog.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>

void OpenJobFileDialog(QWidget *parent, const JobFileDialogTexts &texts,
                       const QString &startFolder,
                       std::function<void(const QStringList &, const QString &)> onChosen)
{
    const QString folder = QFileInfo(startFolder).isDir() ? startFolder : QString();
    auto *dialog = new QFileDialog(parent, texts.caption, folder,
                                   JobFileDialogFilter(texts.filterNames));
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
                         onChosen(paths, QDir::toNativeSeparators(dialog->directory().absolutePath()));
                     });
    // Window-modal and without a loop of its own: a run goes on meanwhile.
    dialog->open();
}
