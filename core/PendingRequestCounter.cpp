/*
 * Both methods report only the crossing between idle and busy.
 */
#include "PendingRequestCounter.h"

bool PendingRequestCounter::raise()
{
    return ++m_count == 1;
}

bool PendingRequestCounter::lower()
{
    if (m_count == 0)
        return false;
    return --m_count == 0;
}
