#include "Classes/VorelAppController.h"

#include "Classes/UI/SplashScreen.h"
#include "Classes/UI/VorelView.h"
#include "Classes/Vorel/DisplayManager.h"
#include "Classes/Vorel/PlatformEntryPoints.h"
#include "Platform/Host/InfoDictionary.h"
#include "Platform/UIKit/UIKit.h"

#include <cstdlib>

namespace
{
const char* const kViewHandlingFile = "Classes/UI/VorelAppController+ViewHandling";
}

VorelView* VorelAppController::InitVorelViewImpl()
{
    return new VorelView();
}

VorelView* VorelAppController::InitVorelView()
{
    m_VorelView = InitVorelViewImpl();
    m_VorelView->SetContentScaleFactor(UIScreen::MainScreen()->GetScale());
    m_VorelView->SetAutoresizingMask(kUIViewAutoresizingFlexibleWidth | kUIViewAutoresizingFlexibleHeight);
    return m_VorelView;
}

void VorelAppController::CreateViewHierarchyImpl()
{
    m_RootView = m_VorelView;
    m_RootController = new VorelViewControllerBase(&GetVorelDefaultViewControllerClass());
}

void VorelAppController::CreateViewHierarchy()
{
    AddViewControllerMethods(GetVorelDefaultViewControllerClass());
    if (!m_VorelView)
        UIHandleAssertionFailure(kViewHandlingFile, __LINE__, "_vorelView should be inited at this point");
    if (!m_Window)
        UIHandleAssertionFailure(kViewHandlingFile, __LINE__, "_window should be inited at this point");
    CreateViewHierarchyImpl();
    if (!m_RootView)
        UIHandleAssertionFailure(kViewHandlingFile, __LINE__, "createViewHierarchyImpl must assign _rootView");
    if (!m_RootController)
        UIHandleAssertionFailure(kViewHandlingFile, __LINE__, "createViewHierarchyImpl must assign _rootController");
    if (!m_RootView || !m_RootController || !m_Window)
        return;
    m_RootView->SetContentScaleFactor(UIScreen::MainScreen()->GetScale());
    m_RootView->SetAutoresizingMask(kUIViewAutoresizingFlexibleWidth | kUIViewAutoresizingFlexibleHeight);
    m_RootController->wantsFullScreenLayout = true;
    m_RootController->SetView(m_RootView);
    if (m_RootController->GetClass()->IsSubclassOf(&GetVorelViewControllerBaseClass()))
        static_cast<VorelViewControllerBase*>(m_RootController)->AssignVorelView(m_VorelView);
    m_Window->MakeKeyAndVisible();
    UIViewSetAnimationsEnabled(false);
    ShowSplashScreen(m_Window);
    const std::string* style = GetMainBundleInfoDictionary().GetString("Vorel_LoadingActivityIndicatorStyle");
    ShowActivityIndicator(SplashScreen::Instance(), style ? atoi(style->c_str()) : -1);
}

void VorelAppController::ReleaseViewHierarchy()
{
    HideActivityIndicator();
    HideSplashScreen();
}

void VorelAppController::OrientVorel(int s)
{
    if (GetVorelPlatformFlags().started)
        FinishGraphicsWork();
    if (GetPlatformEngineHooks().KeyboardStartReorientation)
        GetPlatformEngineHooks().KeyboardStartReorientation();
    OnForcedOrientation(s);
    UIStatusBar::SetOrientation(ScreenToInterfaceOrientation(s));
    if (GetPlatformEngineHooks().KeyboardFinishReorientation)
        GetPlatformEngineHooks().KeyboardFinishReorientation();
}

void VorelAppController::OnForcedOrientation(int s)
{
    if (!m_VorelView || !m_RootView || !m_RootController)
        return;
    m_VorelView->WillRotateTo(s);
    OrientViewToScreenOrientation(m_RootController, m_RootView, s);
    m_RootView->LayoutSubviews();
    m_VorelView->DidRotate();
}

void VorelAppController::UpdateOrientationFromController(UIViewController* controller)
{
    if (!controller)
        return;
    int s = InterfaceToScreenOrientation(controller->GetInterfaceOrientation());
    CallRenderDelegateWithArg(kRenderDelegateOnOrientationChange, &s);
    OrientVorel(s);
}
