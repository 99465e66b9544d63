// Implemented: input devices with a driver thread per open port delivering injected messages
// in order with their own timestamps; output devices capturing every message and reset;
// injected open failures.
// Missing: nothing a test has needed.

#include "platform/midiport/virtual_device.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <stop_token>
#include <thread>
#include <utility>

#include "platform/midiport/internal/backend.h"

namespace midiport {

// Shared through shared_ptr by the VirtualInput that injects and the VirtualInputPort that
// delivers, so either may go first; the fields below mutex are read and written under it.
struct VirtualInputState {
    explicit VirtualInputState(std::string deviceName)
        : name(std::move(deviceName))
    {
    }
    const std::string name;
    mutable std::mutex mutex;
    std::condition_variable_any changed;
    // Injected messages with the timestamp in milliseconds that the sink receives unchanged.
    std::deque<std::pair<std::vector<std::uint8_t>, std::uint32_t>> pending;
    bool open = false;
    // True while the sink runs with the lock released, so flush() does not return before the last
    // message has been handled.
    bool delivering = false;
    // Anything but MMSYSERR_NOERROR makes each later open return this code instead.
    MMRESULT openFailure = MMSYSERR_NOERROR;
};

struct VirtualOutputState {
    explicit VirtualOutputState(std::string deviceName)
        : name(std::move(deviceName))
    {
    }
    const std::string name;
    mutable std::mutex mutex;
    // Every message sent through any open port, in order, copied byte for byte.
    std::vector<std::vector<std::uint8_t>> sent;
    int resets = 0;
    int opens = 0;
    bool open = false;
    MMRESULT openFailure = MMSYSERR_NOERROR;
};

namespace {

// The devices that exist right now, in creation order.
class VirtualRegistry {
public:
    // Function-local static: built on first use and shared by every backend instance and test
    // device.
    static VirtualRegistry& instance()
    {
        static VirtualRegistry registry;
        return registry;
    }

    template <typename State> void add(const std::shared_ptr<State>& state)
    {
        const std::lock_guard lock(m_mutex);
        devices<State>().push_back(state);
    }

    template <typename State> void remove(const std::shared_ptr<State>& state)
    {
        const std::lock_guard lock(m_mutex);
        std::erase(devices<State>(), state);
    }

    // Returns a copy, so callers index a snapshot without holding the lock, and its shared_ptrs
    // keep a device's state alive even if its VirtualInput or VirtualOutput is destroyed
    // meanwhile.
    template <typename State> std::vector<std::shared_ptr<State>> list()
    {
        const std::lock_guard lock(m_mutex);
        return devices<State>();
    }

private:
    // Chooses the list at compile time from the state type; anything but VirtualInputState gets
    // the outputs.
    template <typename State> std::vector<std::shared_ptr<State>>& devices()
    {
        if constexpr (std::is_same_v<State, VirtualInputState>) {
            return m_inputs;
        } else {
            return m_outputs;
        }
    }

    std::mutex m_mutex;
    std::vector<std::shared_ptr<VirtualInputState>> m_inputs;
    std::vector<std::shared_ptr<VirtualOutputState>> m_outputs;
};

class VirtualInputPort final : public InputPort {
public:
    // m_driver is declared last, so the thread starts only after m_state and m_sink are set.
    VirtualInputPort(std::shared_ptr<VirtualInputState> state, InputSink sink)
        : m_state(std::move(state))
        , m_sink(std::move(sink))
        , m_driver([this](std::stop_token stop) { run(stop); })
    {
    }

    ~VirtualInputPort() override
    {
        // Joining first means no sink call runs once the destructor goes on; only then is the
        // device marked closed, leftovers dropped and waiters woken so a pending flush() returns.
        m_driver.request_stop();
        m_driver.join();
        const std::lock_guard lock(m_state->mutex);
        m_state->open = false;
        m_state->pending.clear();
        m_state->changed.notify_all();
    }

private:
    void run(const std::stop_token& stop)
    {
        std::unique_lock lock(m_state->mutex);
        // With a stop requested, wait returns the predicate instead of blocking, so messages
        // already queued are still delivered before the loop ends.
        while (m_state->changed.wait(lock, stop, [this] { return !m_state->pending.empty(); })) {
            auto [bytes, stamp] = std::move(m_state->pending.front());
            m_state->pending.pop_front();
            m_state->delivering = true;
            // The lock is released around the sink so inject() and flush() on other threads are
            // not held up by a slow callback.
            lock.unlock();
            m_sink(bytes, std::chrono::milliseconds(stamp));
            lock.lock();
            m_state->delivering = false;
            // Wakes flush(), which waits for an empty queue with no delivery in progress.
            m_state->changed.notify_all();
        }
    }

    std::shared_ptr<VirtualInputState> m_state;
    InputSink m_sink;
    std::jthread m_driver;
};

class VirtualOutputPort final : public OutputPort {
public:
    explicit VirtualOutputPort(std::shared_ptr<VirtualOutputState> state)
        : m_state(std::move(state))
    {
    }

    ~VirtualOutputPort() override
    {
        const std::lock_guard lock(m_state->mutex);
        m_state->open = false;
    }

    void send(std::span<const std::uint8_t> bytes) override
    {
        const std::lock_guard lock(m_state->mutex);
        m_state->sent.emplace_back(bytes.begin(), bytes.end());
    }

    void reset() override
    {
        const std::lock_guard lock(m_state->mutex);
        // Only counts resets; nothing is recorded in sent.
        ++m_state->resets;
    }

private:
    std::shared_ptr<VirtualOutputState> m_state;
};

template <typename State> std::vector<std::string> namesOf(const std::vector<std::shared_ptr<State>>& states)
{
    std::vector<std::string> names;
    for (const auto& state : states) {
        // Names come back in registry order, so a device's index is its position among the devices
        // that exist at the call.
        names.push_back(state->name);
    }
    return names;
}

// Marks the device open unless it is told to fail; answers the failure otherwise.
template <typename State> MMRESULT claim(State& state)
{
    const std::lock_guard lock(state.mutex);
    // Checked before marking open, so a device told to fail stays closed.
    if (state.openFailure != MMSYSERR_NOERROR) {
        return state.openFailure;
    }
    state.open = true;
    return MMSYSERR_NOERROR;
}

class VirtualBackend final : public Backend {
public:
    std::string name() const override { return "virtual"; }

    std::vector<std::string> inputNames() override
    {
        return namesOf(VirtualRegistry::instance().list<VirtualInputState>());
    }

    OpenResult<InputPort> openInput(std::size_t index, InputSink sink) override
    {
        // Device indexes refer to this snapshot; an index past its end gives MMSYSERR_BADDEVICEID.
        const auto inputs = VirtualRegistry::instance().list<VirtualInputState>();
        if (index >= inputs.size()) {
            return MMSYSERR_BADDEVICEID;
        }
        if (const MMRESULT failure = claim(*inputs[index]); failure != MMSYSERR_NOERROR) {
            return failure;
        }
        // Constructing the port starts its driver thread.
        return std::make_unique<VirtualInputPort>(inputs[index], std::move(sink));
    }

    std::vector<std::string> outputNames() override
    {
        return namesOf(VirtualRegistry::instance().list<VirtualOutputState>());
    }

    OpenResult<OutputPort> openOutput(std::size_t index) override
    {
        const auto outputs = VirtualRegistry::instance().list<VirtualOutputState>();
        if (index >= outputs.size()) {
            return MMSYSERR_BADDEVICEID;
        }
        if (const MMRESULT failure = claim(*outputs[index]); failure != MMSYSERR_NOERROR) {
            return failure;
        }
        {
            const std::lock_guard lock(outputs[index]->mutex);
            // opens counts successful opens only; a refused open returns above without touching
            // it.
            ++outputs[index]->opens;
        }
        return std::make_unique<VirtualOutputPort>(outputs[index]);
    }
};

}  // namespace

std::unique_ptr<Backend> makeVirtualBackend()
{
    return std::make_unique<VirtualBackend>();
}

VirtualInput::VirtualInput(std::string name)
    : m_state(std::make_shared<VirtualInputState>(std::move(name)))
{
    // Registration makes the device appear in the input list at once; removal in the destructor
    // hides it from later lists while an open port keeps the state alive.
    VirtualRegistry::instance().add(m_state);
}

VirtualInput::~VirtualInput()
{
    VirtualRegistry::instance().remove(m_state);
}

void VirtualInput::inject(std::vector<std::uint8_t> bytes, std::uint32_t timestampMs)
{
    const std::lock_guard lock(m_state->mutex);
    // Messages injected while no port is open are dropped, not queued for a later open.
    if (m_state->open) {
        m_state->pending.emplace_back(std::move(bytes), timestampMs);
        m_state->changed.notify_all();
    }
}

void VirtualInput::flush()
{
    std::unique_lock lock(m_state->mutex);
    // Returns at once when nothing is queued or being delivered, including when no port is open.
    m_state->changed.wait(lock, [this] { return m_state->pending.empty() && !m_state->delivering; });
}

bool VirtualInput::isOpen() const
{
    const std::lock_guard lock(m_state->mutex);
    return m_state->open;
}

void VirtualInput::setOpenFailure(MMRESULT result)
{
    const std::lock_guard lock(m_state->mutex);
    // MMSYSERR_NOERROR restores normal opens; ports already open are unaffected.
    m_state->openFailure = result;
}

VirtualOutput::VirtualOutput(std::string name)
    : m_state(std::make_shared<VirtualOutputState>(std::move(name)))
{
    VirtualRegistry::instance().add(m_state);
}

VirtualOutput::~VirtualOutput()
{
    VirtualRegistry::instance().remove(m_state);
}

std::vector<std::vector<std::uint8_t>> VirtualOutput::sent() const
{
    const std::lock_guard lock(m_state->mutex);
    return m_state->sent;
}

int VirtualOutput::resetCount() const
{
    const std::lock_guard lock(m_state->mutex);
    return m_state->resets;
}

int VirtualOutput::openCount() const
{
    const std::lock_guard lock(m_state->mutex);
    return m_state->opens;
}

bool VirtualOutput::isOpen() const
{
    const std::lock_guard lock(m_state->mutex);
    return m_state->open;
}

void VirtualOutput::setOpenFailure(MMRESULT result)
{
    const std::lock_guard lock(m_state->mutex);
    m_state->openFailure = result;
}

}  // namespace midiport
