/*
 * Builds the package passphrase in three steps: the rule is validated, the code is rearranged
 * block by block by that rule, and the lower-case MD5 hex of the result is returned. An invalid
 * installed rule falls back to the built-in one, and the log line does not show its value.
 */
#include "upgrader/package_passphrase.h"

#include "platform/os/log.h"
#include "shell/deployment_settings.h"
#include "shell/md5.h"

#include <algorithm>

// Sorting must give exactly "01..n-1". For example, "120" sorts to "012" and passes, "112" fails
// at the first digit, and "02" fails at the second.
bool isPackageCodeRule(std::string_view rule)
{
    if (rule.size() < 2 || rule.size() > 9) {
        return false;
    }
    std::string digits(rule);
    std::sort(digits.begin(), digits.end());
    for (std::size_t i = 0; i < digits.size(); ++i) {
        if (digits[i] != static_cast<char>('0' + i)) {
            return false;
        }
    }
    return true;
}

std::string rearrangePackageCode(std::string_view code, std::string_view rule)
{
    if (!isPackageCodeRule(rule)) {
        rule = kBuiltInPackageCodeRule;
    }
    std::string result(code);
    const std::size_t block = rule.size();
    // Only full blocks move. With rule "102", "abcde" becomes "bacde", because the last two
    // characters form no full block and stay where they are.
    for (std::size_t start = 0; start + block <= code.size(); start += block) {
        for (std::size_t i = 0; i < block; ++i) {
            result[start + i] = code[start + static_cast<std::size_t>(rule[i] - '0')];
        }
    }
    return result;
}

std::string installedPackageCodeRule()
{
    const std::string rule = DeploymentSettings::installed().value("packageCodeRule", "KV_PACKAGE_CODE_RULE",
                                                                   kBuiltInPackageCodeRule);
    if (isPackageCodeRule(rule)) {
        return rule;
    }
    os::logLine("packageCodeRule is not a valid rule; the built-in rule is used");
    return std::string(kBuiltInPackageCodeRule);
}

std::string packagePassphrase(std::string_view code)
{
    return md5Hex(rearrangePackageCode(code, installedPackageCodeRule()));
}
