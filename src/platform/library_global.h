// Storage for the library's globals whose lives the start-up unit orders.
//
// Globals with constructors or destructors in many files would be built in
// link order and destroyed in its reverse, and a destructor that runs late
// (closing what a host left open) could meet a global already gone. A
// suLibraryGlobal is constant-initialised and has no destructor, so no
// initialiser or exit-time destructor of its own file runs for it: the
// start-up unit builds it at load, or its first use does, and destroys it at
// unload, where the unit's order puts it.
#pragma once

#include <atomic>
#include <mutex>
#include <new>
#include <utility>

namespace qmdl {

// The part of a library global that the start-up unit works with.
class suOrderedGlobal {
public:
    suOrderedGlobal(const suOrderedGlobal&) = delete;
    suOrderedGlobal& operator=(const suOrderedGlobal&) = delete;

    // Builds the object unless it is built already.
    void build() { m_build(*this); }
    // Destroys the object when it is built; a later use builds it again.
    void destroy() { m_destroy(*this); }

protected:
    using Operation = void (*)(suOrderedGlobal&);
    constexpr suOrderedGlobal(Operation build, Operation destroy) : m_build(build), m_destroy(destroy) {}
    ~suOrderedGlobal() = default;

private:
    Operation m_build;
    Operation m_destroy;
};

template <class T>
class suLibraryGlobal final : public suOrderedGlobal {
public:
    constexpr suLibraryGlobal() : suOrderedGlobal(&BuildThis, &DestroyThis) {}

    // The object, built on first use when the start-up unit has not built it.
    T& get() {
        if (T* object = m_object.load(std::memory_order_acquire)) return *object;
        return make();
    }

private:
    T& make() {
        std::lock_guard guard(m_lock);
        if (T* object = m_object.load(std::memory_order_relaxed)) return *object;
        T* object = ::new (static_cast<void*>(m_bytes)) T();
        m_object.store(object, std::memory_order_release);
        return *object;
    }

    static void BuildThis(suOrderedGlobal& global) { static_cast<suLibraryGlobal&>(global).get(); }

    static void DestroyThis(suOrderedGlobal& global) {
        auto& self = static_cast<suLibraryGlobal&>(global);
        std::lock_guard guard(self.m_lock);
        if (T* object = self.m_object.exchange(nullptr, std::memory_order_acq_rel)) object->~T();
    }

    alignas(T) unsigned char m_bytes[sizeof(T)]{};
    std::atomic<T*> m_object{nullptr};
    std::mutex m_lock;
};

// A global's life inside the start-up unit: it builds the global when made
// (for a global built at load) and destroys it when destroyed.
class suOrderedGlobalLife {
public:
    enum class Built { atLoad, onFirstUse };

    suOrderedGlobalLife(suOrderedGlobal& global, Built when) : m_global(global) {
        if (when == Built::atLoad) m_global.build();
    }
    ~suOrderedGlobalLife() { m_global.destroy(); }
    suOrderedGlobalLife(const suOrderedGlobalLife&) = delete;
    suOrderedGlobalLife& operator=(const suOrderedGlobalLife&) = delete;

private:
    suOrderedGlobal& m_global;
};

// An object that is never destroyed and needs no heap: for a global that
// must answer even while other globals are built and destroyed.
template <class T>
class suNeverDestroyed {
public:
    template <class... Args>
    constexpr explicit suNeverDestroyed(Args&&... args) : m_object(std::forward<Args>(args)...) {}
    ~suNeverDestroyed() {}
    suNeverDestroyed(const suNeverDestroyed&) = delete;
    suNeverDestroyed& operator=(const suNeverDestroyed&) = delete;

    constexpr T& get() { return m_object; }

private:
    union {
        T m_object;
    };
};

}  // namespace qmdl
