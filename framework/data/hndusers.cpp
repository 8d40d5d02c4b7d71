#include "framework/data/hndusers.h"

#include <cstdint>

namespace {
void* CountToPtr(int count) { return reinterpret_cast<void*>(static_cast<std::intptr_t>(count)); }
int PtrToCount(void* p) { return static_cast<int>(reinterpret_cast<std::intptr_t>(p)); }
}  // namespace

CHndUsersBase::CHndUsersBase() : m_users(10) {}

int CHndUsersBase::AddUser(void* handle) {
    void* value = nullptr;
    int count = m_users.Lookup(handle, value) ? PtrToCount(value) + 1 : 1;
    m_users.SetAt(handle, CountToPtr(count));
    return count;
}

int CHndUsersBase::RemoveUser(void* handle) {
    void* value = nullptr;
    if (!m_users.Lookup(handle, value)) return 0;
    int count = PtrToCount(value);
    if (count == 0) return 0;
    if (count == 1) {
        m_users.RemoveKey(handle);
        return 0;
    }
    m_users.SetAt(handle, CountToPtr(count - 1));
    return count - 1;
}

BOOL CHndUsersBase::IsEmpty() { return m_users.IsEmpty(); }

int CHndUsersBase::GetUserCount(void* handle) {
    void* value = nullptr;
    return m_users.Lookup(handle, value) ? PtrToCount(value) : 0;
}

int CHndUsers::AddUser(void* handle) {
    CSingleLock guard(&m_lock, TRUE);
    return CHndUsersBase::AddUser(handle);
}

int CHndUsers::RemoveUser(void* handle) {
    CSingleLock guard(&m_lock, TRUE);
    return CHndUsersBase::RemoveUser(handle);
}

BOOL CHndUsers::IsEmpty() {
    CSingleLock guard(&m_lock, TRUE);
    return CHndUsersBase::IsEmpty();
}

int CHndUsers::GetUserCount(void* handle) {
    CSingleLock guard(&m_lock, TRUE);
    return CHndUsersBase::GetUserCount(handle);
}
