/*
 * Shows a file dialog without waiting for it and does the rest in a handler on its finished
 * signal. On acceptance the handler first stores the folder shown, then passes the chosen paths on
 * with the platform's separators.
 */
#include "jobfiledialog.h"

#include "base/errorhandler.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>

void OpenJobFileDialog(QWidget *parent, const JobFileDialogTexts &texts, Settings settings,
                       std::function<void(const QStringList &)> onChosen)
{
    const QString kept = settings.value(kAddFilesFolder);
    // An empty folder leaves the starting place to the dialog.
    const QString folder = QFileInfo(kept).isDir() ? kept : QString();
    auto *dialog = new QFileDialog(parent, texts.caption, folder,
                                   JobFileDialogFilter(texts.filterNames));
    dialog->setObjectName(QStringLiteral("JobFileDialog"));
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setFileMode(QFileDialog::ExistingFiles);
    QObject::connect(dialog, &QDialog::finished, dialog,
                     [dialog, settings = std::move(settings),
                      onChosen = std::move(onChosen)](int result) {
                         // Deletion is deferred because this handler runs inside the dialog's own
                         // signal and still reads its folder and files below.
                         dialog->deleteLater();
                         if (result != QDialog::Accepted)
                             return;
                         // The next Add starts where these files came from.
                         const QString shown =
                             QDir::toNativeSeparators(dialog->directory().absolutePath());
                         // Guarded on its own, so that a failed write does not keep the chosen
                         // files from onChosen. An unchanged folder is not written again.
                         Guarded([&] {
                             if (settings.stored(kAddFilesFolder) != shown)
                                 settings.setValue(kAddFilesFolder, shown);
                         });
                         if (!onChosen)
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
