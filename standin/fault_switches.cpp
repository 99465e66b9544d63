/*
 * Keeps the list of test faults under one mutex and hands them out request by request. add and
 * clear change the list. take finds the first switch whose path is a suffix of the request path
 * and counts down its uses, and fromJson builds a switch from the JSON form that tests send.
 */
#include "standin/fault_switches.h"

#include <algorithm>

#include "shell/json_helpers.h"

void FaultSwitches::add(Fault fault)
{
    const std::lock_guard lock(mutex_);
    faults_.push_back(std::move(fault));
}

void FaultSwitches::clear()
{
    const std::lock_guard lock(mutex_);
    faults_.clear();
}

std::optional<Fault> FaultSwitches::take(const std::string& path)
{
    const std::lock_guard lock(mutex_);
    for (auto it = faults_.begin(); it != faults_.end(); ++it) {
        // Suffix match: request path "/api/login" matches a switch for "login" but not one for
        // "/api/login/x".
        if (path.size() < it->path.size() ||
            path.compare(path.size() - it->path.size(), it->path.size(), it->path) != 0) {
            continue;
        }
        // The copy is taken before the count drops, so the caller sees the uses left before this
        // request. A negative count is never decreased, so that switch stays until clear.
        Fault fault = *it;
        if (it->times > 0 && --it->times == 0) {
            faults_.erase(it);
        }
        return fault;
    }
    return std::nullopt;
}

std::optional<Fault> FaultSwitches::fromJson(const std::string& text)
{
    const JsonDocument document = parseJson(text);
    const std::string path = jsonGetString(document, "path");
    if (path.empty()) {
        return std::nullopt;
    }
    Fault fault;
    fault.path = path;
    // A negative status or delay becomes 0, which means the normal status or no delay.
    fault.status = std::max(0, jsonGetInt(document, "status"));
    fault.notJson = document.document.IsObject() && document.document.HasMember("notJson") &&
        document.document["notJson"].IsBool() && document.document["notJson"].GetBool();
    if (document.document.HasMember("code") && document.document["code"].IsInt()) {
        fault.code = document.document["code"].GetInt();
    }
    fault.delay = std::chrono::milliseconds(std::max(0, jsonGetInt(document, "delayMs")));
    fault.cutAfterBytes = static_cast<long long>(jsonGetDouble(document, "cutAfterBytes"));
    // When the key is absent the value is -1, meaning no cut, whatever jsonGetDouble returned.
    if (!document.document.HasMember("cutAfterBytes")) {
        fault.cutAfterBytes = -1;
    }
    fault.times = jsonGetInt(document, "times");
    return fault;
}
