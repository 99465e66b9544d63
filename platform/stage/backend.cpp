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

std::unique_ptr<Backend> createBackend(const std::string& name)
{
    std::string chosen = name;
    if (chosen.empty()) {
        const char* fromEnvironment = std::getenv("KV_STAGE_BACKEND");
        chosen = fromEnvironment && *fromEnvironment ? fromEnvironment : "headless";
    }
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
