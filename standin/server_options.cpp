/*
 * Turns the command line into StandinOptions. Arguments are read as name and value pairs, and each
 * name is looked up in a table of text fields or in a table of bounded numbers; both tables hold
 * pointers into one options object that starts with its defaults. After the loop, the required
 * data folder and the six-digit verification code are checked. Any failure returns no options and
 * an error text that names the argument.
 */
#include "standin/server_options.h"

#include <charconv>
#include <map>

namespace {

// Accepts only text that is a whole decimal int within lowest..highest. "80x" fails on the
// leftover character, "70000" for a port fails the range, and a leading "+" or space makes
// from_chars itself fail.
std::optional<int> number(const std::string& text, int lowest, int highest)
{
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || value < lowest || value > highest) {
        return std::nullopt;
    }
    return value;
}

}  // namespace

ParsedOptions parseStandinOptions(const std::vector<std::string>& arguments)
{
    StandinOptions options;
    const std::map<std::string, std::string*> texts = {{"--data", &options.dataFolder},
                                                       {"--content", &options.contentFolder},
                                                       {"--ports-file", &options.portsFile},
                                                       {"--course-socket", &options.courseSocket},
                                                       {"--verification-code", &options.verificationCode}};
    struct Range {
        int* target;
        int lowest;
        int highest;
    };
    // The HTTP port stops at 65533 because regions 1 and 2 listen on N+1 and N+2, which must stay
    // within 65535.
    const std::map<std::string, Range> numbers = {
        {"--http-port", {&options.httpPort, 0, 65533}},
        {"--https-port", {&options.httpsPort, 0, 65535}},
        {"--token-lifetime", {&options.tokenLifetimeSeconds, 1, 100000000}},
        {"--hash-iterations", {&options.hashIterations, 1, 10000000}},
        {"--code-interval", {&options.codeIntervalSeconds, 0, 100000}}};
    // Steps two at a time, so names sit at even indexes. A name given twice keeps its last value.
    for (std::size_t i = 0; i < arguments.size(); i += 2) {
        const std::string& name = arguments[i];
        if (i + 1 >= arguments.size()) {
            return {std::nullopt, name + " needs a value"};
        }
        const std::string& value = arguments[i + 1];
        if (const auto text = texts.find(name); text != texts.end()) {
            *text->second = value;
        } else if (const auto range = numbers.find(name); range != numbers.end()) {
            const std::optional<int> parsed = number(value, range->second.lowest, range->second.highest);
            if (!parsed) {
                return {std::nullopt,
                        name + " " + value + ": not a number in " + std::to_string(range->second.lowest) +
                            ".." + std::to_string(range->second.highest)};
            }
            *range->second.target = *parsed;
        } else {
            return {std::nullopt, "unknown option " + name};
        }
    }
    if (options.dataFolder.empty()) {
        return {std::nullopt, "--data is required"};
    }
    // Leading zeros count as digits, so "012345" passes while "12345" and "12a456" fail.
    if (options.verificationCode.size() != 6 ||
        options.verificationCode.find_first_not_of("0123456789") != std::string::npos) {
        return {std::nullopt, "--verification-code must be six digits"};
    }
    return {options, {}};
}
