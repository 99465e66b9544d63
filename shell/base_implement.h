// The host callbacks through which the sign-in pages report a teacher sign-in, a child choice
// and a sign-out to the game; start-up hands one object to KVPLoginManager::setImplement.
#pragma once

#include <string>

class BaseImplement {
public:
    virtual ~BaseImplement() = default;
    virtual void onTeacherLogin(std::string token, int role) = 0;
    // After a successful child choice, with the child's new token.
    virtual void onChildSelected(std::string token) = 0;
    // After a successful sign-out.
    virtual void onLogout() = 0;
};
