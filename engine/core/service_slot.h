// A service the game reaches through Services, never null: until the real one attaches itself (and
// after it detaches) the slot answers with the service's null object, which does nothing and has
// nothing to offer, so game code calls it without checking.
#pragma once

namespace engine {

// `Interface` is what game code calls and provides `static Interface& none()`, its null object;
// `Real` is the engine system implementing it.
template <class Real, class Interface>
class ServiceSlot {
public:
    // The system attaching itself, or detaching with null.
    ServiceSlot& operator=(Real* real) {
        m_real = real;
        m_service = real;
        return *this;
    }
    Interface* operator->() const { return &get(); }
    Interface& operator*() const { return get(); }
    // The attached system itself, for its own components and the front end; null while none is.
    operator Real*() const { return m_real; }
    bool attached() const { return m_real != nullptr; }

private:
    Interface& get() const { return m_service ? *m_service : Interface::none(); }

    Real* m_real = nullptr;
    Interface* m_service = nullptr;
};

} // namespace engine
