// The student sign-in request that the login page and the registration send.
#pragma once

#include <string>

#include "platform/stage/http_request.h"

// The student sign-in ("userName", the password's wire form, "platformType", role "2"), tag
// "login"; the shared client's time-outs become the sign-in ones.
void requestSignIn(const std::string& userName, const std::string& passwordWireForm, stage::Ref* target,
                   const stage::HttpResponseCallback& callback);
