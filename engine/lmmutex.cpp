/*
 * Keeps the chosen mutex apart from the active one, so locking can be switched off and on without
 * null checks.
 */
#include "lmmutex.h"

namespace lumetra {

constinit mutex mutexHandler::m_DummyMutex;

mutex* mutexHandler::dummyMutex()
{
    return &m_DummyMutex;
}

// The previous mutex stays active until enableMutex() runs.
bool mutexHandler::setMutex(mutex* m)
{
    m_pMutex = m ? m : dummyMutex();
    return m != nullptr;
}

bool mutexHandler::enableMutex()
{
    m_pActiveMutex = m_pMutex;
    return m_pActiveMutex != dummyMutex();
}

void mutexHandler::disableMutex()
{
    m_pActiveMutex = dummyMutex();
}

} // namespace lumetra
