// A shared library with one global object of its own and nothing else: what
// loading and unloading costs the dynamic loader alone.
namespace {
struct Global {
    Global() : value(1) {}
    ~Global() { value = 0; }
    volatile int value;
} g_global;
}  // namespace
