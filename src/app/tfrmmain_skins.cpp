// The main window's Skin, Tools and Help menus.
#include "tfrmmain.h"
#include "tfrmmain_ui.h"

#include "skintable.h"
#include "suiskinengine.h"
#include "tfrmcommon.h"
#include "base/errorhandler.h"

#include <QAction>
#include <QLayout>
#include <QMenu>
#include <QMenuBar>

void TfrmMain::connectSkinAndHelpMenus()
{
    skinEngine_ = new TsuiSkinEngine(this);

    // The Skin menu's entries share one handler, each with its own index.
    for (int i = 0; i < ui_->skinActions.size() && i < kSkinCount; ++i) {
        const int index = i + 1;
        connectGuarded(ui_->skinActions.at(i), &QAction::triggered, this,
                       [this, index] { N_SkinClick(index); });
    }
    // A posted skin is applied once the events already pending are handled.
    connectGuarded(this, &TfrmMain::applySkinPosted, this, &TfrmMain::WMApplySkin,
                   Qt::QueuedConnection);

    connectGuarded(ui_->localHelpAction, &QAction::triggered, this, &TfrmMain::N_LocalHelpClick);
    connectGuarded(ui_->homePageAction, &QAction::triggered, this, &TfrmMain::N_HomePageClick);
    connectGuarded(ui_->supportAction, &QAction::triggered, this, &TfrmMain::N_SupportClick);
    connectGuarded(ui_->feedBackAction, &QAction::triggered, this, &TfrmMain::N_FeedBackClick);
    connectGuarded(ui_->updateAction, &QAction::triggered, this, &TfrmMain::N_UpdateClick);

    // Products without a page are left out; a menu left empty goes too.
    bool anyProduct = false;
    for (int i = 0; i < ui_->productActions.size(); ++i) {
        const int number = i + 1;
        const bool hasPage = !common_.ProductPage(number).isEmpty();
        ui_->productActions.at(i)->setVisible(hasPage);
        anyProduct = anyProduct || hasPage;
        connectGuarded(ui_->productActions.at(i), &QAction::triggered, this,
                       [this, number] { N_ProductClick(number); });
    }
    ui_->otherProductsMenu->menuAction()->setVisible(anyProduct);
    ui_->toolsMenu->menuAction()->setVisible(anyProduct);
}

void TfrmMain::N_SkinClick(int index)
{
    PostApplySkin(index);
    common_.settings().setValue(kSkinIndex, index);
}

void TfrmMain::PostApplySkin(int index)
{
    emit applySkinPosted(index);
}

void TfrmMain::WMApplySkin(int index)
{
    applySkin(index);
}

void TfrmMain::applySkin(int index)
{
    const QSize client = centralWidget()->size();
    common_.ApplySkin(*skinEngine_, index);
    // The menu ticks the skin shown: an index out of range shows the default.
    const int shown = index >= 1 && index <= kSkinCount ? index : kDefaultSkinIndex;
    if (shown <= ui_->skinActions.size())
        ui_->skinActions.at(shown - 1)->setChecked(true);
    // A skin may give the menu bar another height; the client area keeps
    // its size below it. The window's least size follows the new menu bar
    // at once, so it does not hold the resize back.
    layout()->invalidate();
    layout()->activate();
    resizeClientArea(client);
}

void TfrmMain::N_LocalHelpClick() { common_.OpenHelpFile(this); }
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
