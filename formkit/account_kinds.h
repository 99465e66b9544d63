// The kinds of account that KVPLoginManager::getAccountType holds: the sign-in pages set it, the
// add-child form reads it to send its code by text message or by mail.
#pragma once

#include <cstdint>

inline constexpr std::int32_t kAccountPhone = 1;
inline constexpr std::int32_t kAccountMail = 2;
inline constexpr std::int32_t kAccountNeither = 3;
