#ifndef LUMETRA_LMMUTEX_H
#define LUMETRA_LMMUTEX_H

namespace lumetra {

// The engine's lock interface. The base class does nothing and serves as the dummy
// mutex; the host derives a real one (TLMutex). It has no virtual destructor:
// engine components never own the mutex they are given.
class mutex {
public:
    virtual void lock() {}
    virtual void unlock() {}
};

// Lets an engine component switch between the host's mutex and the dummy.
// m_pActiveMutex always points to either m_pMutex or the dummy.
class mutexHandler {
public:
    mutexHandler() = default;

    bool setMutex(mutex* m);
    bool enableMutex();
    void disableMutex();
    void lock() { m_pActiveMutex->lock(); }
    void unlock() { m_pActiveMutex->unlock(); }
    void enableAutoMutex(bool on) { m_bAutoMutex = on; }
    bool autoMutex() const { return m_bAutoMutex; }
    bool mutexEnabled() const { return m_pActiveMutex != dummyMutex(); }

protected:
    static mutex* dummyMutex();

    mutex* m_pActiveMutex = dummyMutex();
    mutex* m_pMutex = dummyMutex();
    bool m_bAutoMutex = true;

private:
    // Constant-initialised, so it exists before any component is constructed.
    static mutex m_DummyMutex;
};

} // namespace lumetra

#endif
