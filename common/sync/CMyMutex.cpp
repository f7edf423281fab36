/*
 * Blocks on or releases a recursive mutex, then reports true.
 */
#include "common/sync/CMyMutex.h"

namespace ov {

bool CMyMutex::Wait()
{
    mutex_.lock();
    return true;
}

bool CMyMutex::Unlock()
{
    mutex_.unlock();
    return true;
}

}  // namespace ov
