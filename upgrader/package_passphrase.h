// The passphrase of the update packages, shared by the engines that decrypt them and the tool
// that makes them: the installation's code text, its characters rearranged by the package
// code rule, then the lower-case hex MD5 of the result. Neither the passphrase nor the rule
// is ever logged.
#pragma once

#include <string>
#include <string_view>

// The rule: the digits 0..n-1 in some order (2 <= n <= 9). The code is cut into blocks of n
// characters and character i of each full block becomes the block's character rule[i]; a
// shorter last block stays as it is.
inline constexpr std::string_view kBuiltInPackageCodeRule = "2031";

// True for a rule of the form above.
bool isPackageCodeRule(std::string_view rule);

// The code rearranged by the rule; an invalid rule counts as the built-in one.
std::string rearrangePackageCode(std::string_view code, std::string_view rule);

// The rule of this installation: the deployment setting "packageCodeRule" (environment
// KV_PACKAGE_CODE_RULE) when it is a valid rule, else the built-in one.
std::string installedPackageCodeRule();

// 32 lower-case hex digits: MD5 of the code rearranged by the installation's rule.
std::string packagePassphrase(std::string_view code);
