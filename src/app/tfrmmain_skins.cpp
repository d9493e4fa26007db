// The main window's Skin, Tools and Help menus.
#include "tfrmmain.h"

#include "skintable.h"
#include "suiskinengine.h"
#include "tfrmcommon.h"
#include "base/errorhandler.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>

void TfrmMain::connectSkinAndHelpMenus()
{
    suiSkinEngine = new TsuiSkinEngine(this);

    using Handler = void (TfrmMain::*)();
    static constexpr Handler skinHandlers[kSkinCount] = {
        &TfrmMain::N_Skin1Click,  &TfrmMain::N_Skin2Click,  &TfrmMain::N_Skin3Click,
        &TfrmMain::N_Skin4Click,  &TfrmMain::N_Skin5Click,  &TfrmMain::N_Skin6Click,
        &TfrmMain::N_Skin7Click,  &TfrmMain::N_Skin8Click,  &TfrmMain::N_Skin9Click,
        &TfrmMain::N_Skin10Click, &TfrmMain::N_Skin11Click, &TfrmMain::N_Skin12Click,
        &TfrmMain::N_Skin13Click, &TfrmMain::N_Skin14Click, &TfrmMain::N_Skin15Click,
        &TfrmMain::N_Skin16Click, &TfrmMain::N_Skin17Click, &TfrmMain::N_Skin18Click,
    };
    const auto bind = [this](QAction *item, auto handler) {
        connect(item, &QAction::triggered, this, [this, handler] { Guarded([&] { handler(); }); });
    };
    for (int i = 0; i < N_SkinItems.size() && i < kSkinCount; ++i) {
        const Handler handler = skinHandlers[i];
        bind(N_SkinItems.at(i), [this, handler] { (this->*handler)(); });
    }

    bind(N_LocalHelp, [this] { N_LocalHelpClick(); });
    bind(N_HomePage, [this] { N_HomePageClick(); });
    bind(N_Support, [this] { N_SupportClick(); });
    bind(N_FeedBack, [this] { N_FeedBackClick(); });
    bind(N_Update, [this] { N_UpdateClick(); });

    // Products without a page are left out; a menu left empty goes too.
    bool anyProduct = false;
    for (int i = 0; i < N_ProductItems.size(); ++i) {
        const int number = i + 1;
        const bool hasPage = !common_.ProductPage(number).isEmpty();
        N_ProductItems.at(i)->setVisible(hasPage);
        anyProduct = anyProduct || hasPage;
        bind(N_ProductItems.at(i), [this, number] { N_ProductClick(number); });
    }
    N_OtherProducts->menuAction()->setVisible(anyProduct);
    N_Tools->menuAction()->setVisible(anyProduct);
}

void TfrmMain::N_SkinClick(int index)
{
    PostApplySkin(index);
    common_.SaveSkinIndex(index);
}

void TfrmMain::PostApplySkin(int index)
{
    QMetaObject::invokeMethod(
        this, [this, index] { Guarded([&] { WMApplySkin(index); }); }, Qt::QueuedConnection);
}

void TfrmMain::WMApplySkin(int index)
{
    applySkin(index);
}

void TfrmMain::applySkin(int index)
{
    common_.ApplySkin(*suiSkinEngine, index);
    // A skin may give the menu bar another height; the client area keeps
    // its fixed size below it.
    setFixedSize(centralWidget()->width(), centralWidget()->height() + menuBar()->sizeHint().height());
}

void TfrmMain::N_LocalHelpClick() { common_.OpenHelpFile(); }
void TfrmMain::N_HomePageClick() { common_.OpenHomePage(); }
void TfrmMain::N_SupportClick() { common_.OpenSupportMail(); }
void TfrmMain::N_FeedBackClick() { common_.OpenFeedbackPage(); }
void TfrmMain::N_ProductClick(int number) { common_.OpenProductPage(number); }

void TfrmMain::N_UpdateClick()
{
    // The close steps come first: a running engine is stopped before the
    // updater may want to replace its files.
    close();
    common_.RunUpdater();
}
