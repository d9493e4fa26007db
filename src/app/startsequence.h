#pragma once

#include <QObject>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

class TfrmCommon;
class TfrmMain;
class TfrmSplash;

// The start, after the shared services: the splash fades in, shows its
// picture and fades out, and only then does the main window appear, with its
// language, skin and output folder in place and the welcome dialog at its
// first paint. The hidden main window is made ready while the splash fades,
// one step per pass of the event loop so the fade keeps moving; the order a
// person sees stays the same: a skin that cannot be read, for one, is told
// when the main window is shown, as before.
class StartSequence : public QObject
{
    Q_OBJECT
public:
    StartSequence(TfrmCommon &common, TfrmSplash &splash, QObject *parent = nullptr);
    ~StartSequence() override;

    // Begins the start; the event loop carries it on.
    void Start();

    // Files and folders for the job list (TfrmMain::OpenPaths): added at
    // once when the main window has been shown, else right after it is, to
    // whatever list it keeps.
    void OpenPaths(const QStringList &paths);

    // The main window; null until the start has created it.
    TfrmMain *MainWindow() const { return main_.get(); }

signals:
    // The main window has been shown.
    void mainWindowShown();

private:
    void runNextStep();
    void runStep();
    void splashFadedIn();
    void splashFadedOut();
    void showMainWindowWhenReady();

    TfrmCommon &common_;
    TfrmSplash &splash_;
    std::unique_ptr<TfrmMain> main_;
    struct Step {
        bool needsWindow;
        std::function<void()> run;
    };
    std::vector<Step> steps_;
    std::size_t nextStep_ = 0;
    bool splashGone_ = false;
    bool shown_ = false;
    QStringList pendingPaths_;
};
