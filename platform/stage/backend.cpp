/*
 * The named back-end factories are kept in one registry, which is built on first use with
 * "headless" and "sdl2" already in it. A mutex guards the map. createBackend copies the factory
 * while it holds the lock and calls it only after releasing it, so a factory may itself register
 * back ends.
 */
#include "platform/stage/backend.h"

#include <cstdlib>
#include <map>
#include <mutex>

#include "platform/stage/internal/headless_backend.h"
#include "platform/stage/internal/sdl2_backend.h"
#include "platform/stage/log.h"

namespace stage {
namespace {

struct Registry {
    Registry()
    {
        factories["headless"] = [] { return std::make_unique<HeadlessBackend>(); };
        factories["sdl2"] = [] { return std::make_unique<Sdl2Backend>(); };
    }

    std::mutex mutex;
    std::map<std::string, BackendFactory> factories;
};

Registry& registry()
{
    static Registry instance;
    return instance;
}

}  // namespace

void registerBackend(const std::string& name, BackendFactory factory)
{
    Registry& instance = registry();
    std::lock_guard lock(instance.mutex);
    instance.factories[name] = std::move(factory);
}

std::string defaultBackendName(bool* fromDisplay)
{
    // Empty variables count as unset, so KV_STAGE_BACKEND="" falls back to the display check.
    const auto set = [](const char* name) {
        const char* value = std::getenv(name);
        return value != nullptr && *value != '\0' ? value : nullptr;
    };
    const bool display = set("DISPLAY") || set("WAYLAND_DISPLAY");
    // fromDisplay is true only when no explicit back end was set and a display variable decided.
    if (fromDisplay)
        *fromDisplay = !set("KV_STAGE_BACKEND") && display;
    if (const char* chosen = set("KV_STAGE_BACKEND"))
        return chosen;
    return display ? "sdl2" : "headless";
}

std::unique_ptr<Backend> createBackend(const std::string& name)
{
    const std::string chosen = name.empty() ? defaultBackendName() : name;
    Registry& instance = registry();
    BackendFactory factory;
    {
        std::lock_guard lock(instance.mutex);
        auto found = instance.factories.find(chosen);
        if (found != instance.factories.end())
            factory = found->second;
    }
    if (!factory) {
        log("stage: no back end named \"%s\"", chosen.c_str());
        return nullptr;
    }
    // Called outside the lock; see the copy above.
    return factory();
}

std::vector<std::string> getBackendNames()
{
    Registry& instance = registry();
    std::lock_guard lock(instance.mutex);
    std::vector<std::string> names;
    for (const auto& [name, factory] : instance.factories)
        names.push_back(name);
    return names;
}

}  // namespace stage
