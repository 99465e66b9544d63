// The notices the child-profile pages send each other.
#pragma once

#include <string>

// Posted by the picture editor once the cropped picture is stored; the child forms reload it.
inline const std::string kNoticeUpdateHead = "UpdateHead";
// Posted by the edit-child form; the information card reads its child again.
inline const std::string kNoticeRefreshInfo = "RefreshInfo";
