// The demo content a new data folder starts with: a phone and a mail account in region 0
// (plus one without children), one account in each other region, children that cover the
// course positions the client tells apart, and their pictures.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "standin/account_store.h"

struct DemoAccount {
    int region = 0;
    std::string phone;
    std::string mail;
    std::string password;  // as typed; the store keeps a hash of its wire form
    std::vector<ChildProfile> children;
};

// Every demo account uses this password.
inline constexpr const char* kDemoPassword = "demo1234";

std::vector<DemoAccount> demoAccounts();

// A child's picture as the game uploads it (280 pixels square): our drawn girl for sex "0",
// else our drawn boy, on a backdrop chosen by `index`.
std::string demoPicturePng(std::size_t index, const std::string& sex);
