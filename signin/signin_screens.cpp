/*
 * Fills the registry's login-page maker with one that creates KVPLoginLayer.
 */
#include "signin/signin_screens.h"

#include "signin/kvp_login_layer.h"

void registerSignInScreens(ScreenMakers& makers)
{
    makers.loginPage = [] { return KVPLoginLayer::create(); };
}
