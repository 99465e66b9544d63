// What the account pages report to their host: a teacher signed in, a child was chosen, the
// account signed out. The pages find the host through KVPLoginManager::getImplement.
#pragma once

#include <string>

class BaseImplement {
public:
    virtual ~BaseImplement() = default;

    // After a teacher account's sign-in (role 1).
    virtual void onTeacherLogin(std::string token, int role) = 0;
    // After the child-choice answer, with its token (already in KVPLoginManager::getToken).
    virtual void onChildSelected(std::string token) = 0;
    // After the sign-out answer.
    virtual void onLogout() = 0;
};
